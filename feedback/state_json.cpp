#include "feedback/state_json.h"

#include "plugin/plugin_instance.h"

#include <locale>
#include <sstream>

namespace tavren {

std::string jsonSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "  ";
        } else if (byte >= 0x20 && byte <= 0x7E) {
            out.push_back(c);
        }
    }
    return out;
}

std::string buildStateJson(const PluginInstance& instance) {
    std::ostringstream os;
    os.imbue(std::locale::classic()); // a period and no digit grouping, whatever the host set
    const std::string preset =
        instance.currentProgram >= 0 && instance.currentProgram < instance.programCount()
            ? instance.programs[static_cast<std::size_t>(instance.currentProgram)].name
            : std::string();
    os << "{\"plugin\":\"TavrenGrind\",\"version\":\"1.0.0\",\"sampleRate\":" << instance.sampleRate
       << ",\"preset\":\"" << jsonSafe(preset) << '"';
    for (int i = 0; i < kParamCount; ++i)
        os << ",\"p" << i << "\":" << loadParam(instance.params, i);
    os << '}';
    return os.str();
}

} // namespace tavren
