#include "core/OBCConvertor.h"

#include <fstream>
#include <iterator>
#include <numeric>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Strings.h"

namespace {

bool isSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDFFF;
}

std::vector<char16_t> identity() {
    std::vector<char16_t> map(0x10000);
    std::iota(map.begin(), map.end(), char16_t{0});
    return map;
}

std::optional<std::string> bundleTable() {
    auto path = ns::Bundle::main().pathForResource("ts.tab", "");
    if (!path) {
        return std::nullopt;
    }
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

OBCConvertor& OBCConvertor::getInstance() {
    // A function-local static is created exactly once, concurrent first calls waiting for it.
    static OBCConvertor& shared = *new OBCConvertor();
    return shared;
}

OBCConvertor::OBCConvertor() : OBCConvertor(bundleTable()) {}

OBCConvertor::OBCConvertor(const std::optional<std::string>& table) : m_ts(identity()), m_st(identity()) {
    if (table) {
        load(*table);
    }
}

void OBCConvertor::load(std::string_view table) {
    std::u16string units = ns::toUtf16(table);
    // Whole pairs only: an odd last unit has no partner and is ignored.
    for (size_t i = 0; i + 1 < units.size(); i += 2) {
        char16_t traditional = units[i], simplified = units[i + 1];
        // Half of a surrogate pair is not a character: mapping it would break the text it is in.
        if (isSurrogate(traditional) || isSurrogate(simplified)) {
            continue;
        }
        m_ts[traditional] = simplified;
        m_st[simplified] = traditional;
        ++m_pairs;
    }
}

std::string OBCConvertor::convert(std::string_view text, const std::vector<char16_t>& map) {
    std::u16string units = ns::toUtf16(text);
    for (char16_t& u : units) {
        u = map[u];
    }
    return ns::fromUtf16(units);
}

std::string OBCConvertor::t2s(std::string_view text) const {
    return convert(text, m_ts);
}

std::string OBCConvertor::s2t(std::string_view text) const {
    return convert(text, m_st);
}
