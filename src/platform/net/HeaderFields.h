#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

// The header fields of a request or an answer, in the order they were first set. Names compare
// without regard to case, as HTTP wants; a field keeps the spelling it was first set with and goes
// on the wire as written ("content-Type" stays "content-Type"). Setting a field that is already
// present replaces its value in place.
class HeaderFields {
public:
    using Field = std::pair<std::string, std::string>;

    void set(std::string_view name, std::string_view value);
    // Adds a field even when one of the name is present (answers may repeat a field).
    void add(std::string_view name, std::string_view value);
    bool remove(std::string_view name);
    std::optional<std::string> get(std::string_view name) const;
    bool has(std::string_view name) const { return get(name).has_value(); }

    const std::vector<Field>& fields() const { return m_fields; }
    std::size_t size() const { return m_fields.size(); }
    bool empty() const { return m_fields.empty(); }
    void clear() { m_fields.clear(); }

    static bool sameName(std::string_view a, std::string_view b);

private:
    std::vector<Field> m_fields;
};

}  // namespace net
