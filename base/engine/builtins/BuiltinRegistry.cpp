// One index over every family's table of built-ins.
#include "base/engine/builtins/BuiltinRegistry.h"

#include "base/engine/builtins/NameIndex.h"

namespace script {

namespace {

NameIndex<const Builtin*> buildIndex()
{
    NameIndex<const Builtin*> index;
    for (auto family : {conversionBuiltins(), mathBuiltins(), stringBuiltins(),
             inspectionBuiltins(), dateBuiltins(), formatBuiltins(), engineBuiltins()})
        for (const Builtin& b : family)
            index.add(b.name, &b);
    // A name listed twice keeps its first family's entry.
    index.seal();
    return index;
}

} // namespace

const Builtin* findBuiltin(std::u16string_view name)
{
    static const NameIndex<const Builtin*> index = buildIndex();
    const Builtin* const* found = index.find(name);
    return found ? *found : nullptr;
}

} // namespace script
