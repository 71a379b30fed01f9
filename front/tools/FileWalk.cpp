// tessolin-decode -r: the files under the folders given, in path order.
#include "front/tools/FileWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace cli {

namespace {

class Walk {
public:
    Walk(const WalkOptions& options, const std::function<void(const std::string&, int)>& failed,
        std::vector<std::string>& files) :
        m_options(options),
        m_failed(failed), m_files(files)
    {
    }

    // A name given on the command line: followed when it is a link, as grep -r does.
    void given(const std::string& name)
    {
        struct stat status {};
        if (::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            folder(name, name.ends_with('/') ? name : name + '/', status);
        else
            m_files.push_back(name); // opening it reports what is wrong with it
    }

    // The current folder when no name is given: its files named without "./", as grep -r does.
    void current()
    {
        struct stat status {};
        if (::stat(".", &status) != 0)
            m_failed(".", errno);
        else
            folder(".", "", status);
    }

private:
    void folder(const std::string& path, const std::string& prefix, const struct stat& status)
    {
        const std::pair<dev_t, ino_t> id{status.st_dev, status.st_ino};
        if (std::find(m_open.begin(), m_open.end(), id) != m_open.end())
            return; // a link back up the tree
        DIR* dir = ::opendir(path.c_str());
        if (!dir) {
            m_failed(path, errno);
            return;
        }
        std::vector<std::pair<std::string, unsigned char>> names; // and the entry's type
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.emplace_back(std::move(name), entry->d_type);
            errno = 0;
        }
        const int readError = errno;
        ::closedir(dir);
        if (readError != 0)
            m_failed(path, readError);
        std::sort(names.begin(), names.end());
        m_open.push_back(id);
        for (const auto& [name, type] : names)
            entry(prefix + name, type);
        m_open.pop_back();
    }

    void entry(const std::string& path, unsigned char type)
    {
        // The type the folder gives spares a status call per file, the walk's main cost; one
        // that does not give it (DT_UNKNOWN), and a folder (whose identity is needed), are asked.
        if (type == DT_REG) {
            m_files.push_back(path);
            return;
        }
        if ((type == DT_LNK && !m_options.followLinks) ||
            (type != DT_UNKNOWN && type != DT_DIR && type != DT_LNK))
            return;
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            m_failed(path, errno);
            return;
        }
        if (S_ISLNK(status.st_mode)) {
            if (!m_options.followLinks)
                return;
            if (::stat(path.c_str(), &status) != 0) {
                m_failed(path, errno);
                return;
            }
        }
        if (S_ISDIR(status.st_mode))
            folder(path, path + '/', status);
        else if (S_ISREG(status.st_mode))
            m_files.push_back(path);
    }

    const WalkOptions& m_options;
    const std::function<void(const std::string&, int)>& m_failed;
    std::vector<std::string>& m_files;
    std::vector<std::pair<dev_t, ino_t>> m_open; // the folders from the top down to here
};

} // namespace

std::vector<std::string> walkInputs(const std::vector<std::string>& inputs,
    const WalkOptions& options, const std::function<void(const std::string&, int)>& failed)
{
    if (!options.recursive)
        return inputs;
    std::vector<std::string> files;
    Walk walk(options, failed, files);
    if (inputs.empty())
        walk.current();
    for (const std::string& input : inputs) {
        if (input == "-")
            files.push_back(input);
        else
            walk.given(input);
    }
    return files;
}

} // namespace cli
