#pragma once

#include <string>
#include <string_view>
#include <vector>

// The key a book's reading positions, bookmarks and reading statistics are filed under, beside its
// title and author. For a shelf book and a first-service book it is made from the book's catalogue
// address: without its first seven characters (UTF-16 units, as many as "http://" has) when
// "http://" occurs anywhere in it, up to the first "/" — for an address that begins with "http://",
// its host. The online books of sources 3 to 6 use their source's word instead
// (`SourceInfo::addressKey`).
//
// Earlier versions dropped seven bytes of the UTF-8 text instead of seven characters, which gives
// another key when text other than ASCII comes before the seventh character. Rows they wrote stay
// under that key: a lookup by address asks for the key and then for the earlier one.
class AddressKey {
public:
    // A key used as it is (a source's word): it has no earlier form.
    AddressKey(std::string key);
    AddressKey(std::string_view key) : AddressKey(std::string(key)) {}
    AddressKey(const char* key) : AddressKey(std::string(key)) {}

    // The key of a catalogue address, with the form earlier versions filed the address's rows under.
    static AddressKey ofAddress(std::string_view address);

    // The key new rows are filed under.
    const std::string& text() const { return m_key; }
    // The keys to look rows up under: the key, then the earlier form when it differs.
    const std::vector<std::string>& forms() const { return m_forms; }

private:
    AddressKey(std::string key, std::string earlier);

    std::string m_key;
    std::vector<std::string> m_forms;
};
