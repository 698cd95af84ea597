/*
 * Renders an instance's state as one line of JSON and cleans free text for use inside JSON
 * strings. buildStateJson passes the program name through jsonSafe, while the product name and
 * version go in as they are and so must need no escaping.
 */
#include "feedback/state_json.h"

#include "product/product_names.h"
#include "product/version.h"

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

std::string buildStateJson(const StateSummary& summary) {
    std::ostringstream os;
    os.imbue(std::locale::classic()); // a period and no digit grouping, whatever the host set
    os << "{\"plugin\":\"" << product::kName << "\",\"version\":\"" << product::kVersionText
       << "\",\"sampleRate\":" << summary.sampleRate << ",\"preset\":\""
       << jsonSafe(summary.programName) << '"';
    // The key is the parameter's index, so reordering the parameters changes what a key in older
    // reports refers to. A value of 0.12345678 is written as 0.123457.
    for (int i = 0; i < kParamCount; ++i)
        os << ",\"p" << i << "\":" << summary.params[static_cast<std::size_t>(i)];
    os << '}';
    return os.str();
}

} // namespace tavren
