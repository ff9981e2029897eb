// The table of OPL2 cores: every build has the Nuked core, the default; the YM3812 core
// comes where the build links libadplug's C++ part (PC_OPL_YM3812).

#include "platform/machine/opl_chip.h"

#include <algorithm>

#include "platform/machine/host_error.h"
#include "platform/machine/opl/opl_cores.h"

namespace platform::pc {
namespace {

constexpr OplCore cores[] = {
    {"nuked", make_nuked_opl2},
#if defined(PC_OPL_YM3812)
    {"ym3812", make_ym3812_opl2},
#endif
};

}  // namespace

std::span<const OplCore> opl_cores() { return cores; }

std::string opl_core_names(bool mark_default) {
    std::string names;
    for (size_t i = 0; i < std::size(cores); ++i) {
        if (i > 0) names += i + 1 == std::size(cores) ? " or " : ", ";
        names += cores[i].name;
        if (i == 0 && mark_default) names += " (default)";
    }
    return names;
}

std::unique_ptr<OplChip> make_default_opl_chip() { return cores[0].make(); }

std::unique_ptr<OplChip> make_opl_chip(std::string_view core) {
    const auto* found =
        std::find_if(std::begin(cores), std::end(cores), [&](const OplCore& c) { return c.name == core; });
    if (found == std::end(cores))
        throw HostError("unknown --opl core " + shell_quoted(core) + ": use " + opl_core_names(false));
    return found->make();
}

}  // namespace platform::pc
