#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Range.h"
#include "platform/text/AttributedString.h"

namespace ui {

class TextStorage;

// Told when a storage has finished processing an edit (a text view laying out on it).
class TextStorageObserver {
public:
    virtual ~TextStorageObserver() = default;
    virtual void textStorageDidProcessEditing(TextStorage& storage) = 0;
};

// NSTextStorage: an attributed string that reports its edits. A subclass may keep its characters
// and attributes where it likes by overriding the four primitives (string, attributesAt,
// replaceCharacters, setAttributes), each of which reports its edit with edited(); the composite
// operations are built on the primitives. Edits between beginEditing and endEditing are gathered
// and processed once at the outermost endEditing (an edit outside a bracket is processed at once):
// processEditing runs, then every observer is told.
class TextStorage {
public:
    enum EditMask : unsigned { EditedAttributes = 1, EditedCharacters = 2 };

    TextStorage() = default;
    virtual ~TextStorage() = default;
    TextStorage(const TextStorage&) = delete;
    TextStorage& operator=(const TextStorage&) = delete;

    // Primitives; the base keeps a plain attributed string.
    virtual const std::u16string& string() const { return m_text.utf16(); }
    virtual const text::Attributes& attributesAt(size_t index, ns::Range* effectiveRange = nullptr) const {
        return m_text.attributesAt(index, effectiveRange);
    }
    virtual void replaceCharacters(ns::Range range, std::u16string_view replacement);
    virtual void setAttributes(const text::Attributes& attributes, ns::Range range);
    // Runs once per processed edit, before the observers hear of it.
    virtual void processEditing() {}

    size_t length() const { return string().size(); }
    // The whole text with its attributes, read through the primitives.
    text::AttributedString attributedString() const;

    // Composite edits, each one bracket.
    void setAttributedString(const text::AttributedString& string);
    void replaceWithAttributedString(ns::Range range, const text::AttributedString& replacement);
    void addAttributes(const text::Attributes& attributes, ns::Range range);
    void append(const text::AttributedString& string);

    void beginEditing() { ++m_editingDepth; }
    void endEditing();
    // Reports an edit of `range` (in the text before the edit) that changed the length by `delta`.
    void edited(unsigned mask, ns::Range range, std::ptrdiff_t delta);

    // The edit being processed (or last processed): what changed, the range it covers in the new
    // text, and the change in length.
    unsigned editedMask() const { return m_editedMask; }
    ns::Range editedRange() const { return m_editedRange; }
    std::ptrdiff_t changeInLength() const { return m_changeInLength; }

    // Observers are not owned; one removes itself before it goes.
    void addObserver(TextStorageObserver* observer);
    void removeObserver(TextStorageObserver* observer);

private:
    void processIfDone();

    text::AttributedString m_text;
    int m_editingDepth = 0;
    bool m_pending = false;
    unsigned m_pendingMask = 0;
    ns::Range m_pendingRange{0, 0};
    std::ptrdiff_t m_pendingDelta = 0;
    unsigned m_editedMask = 0;
    ns::Range m_editedRange{0, 0};
    std::ptrdiff_t m_changeInLength = 0;
    std::vector<TextStorageObserver*> m_observers;
};

}  // namespace ui
