// The one registration of every family of built-ins, and the engines that look names up in it.
#include "base/engine/ScriptEngine.h"
#include "base/engine/builtins/Builtins.h"

namespace script {

void registerBuiltins(NameTable& names)
{
    for (auto family : {conversionBuiltins(), mathBuiltins(), stringBuiltins(),
             inspectionBuiltins(), dateBuiltins(), formatBuiltins(), engineBuiltins()})
        names.addFunctions(family);
    registerConstants(names);
    names.seal();
}

EngineFactory defaultEngineFactory(EngineSettings settings)
{
    static const NameTable names = [] {
        NameTable table;
        registerBuiltins(table);
        return table;
    }();
    return engineFactory(names, settings);
}

} // namespace script
