#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/BookModel.h"

// What the reading screen tells the shelf that opened it when it closes.
class ShelfComebackDelegate {
public:
    virtual ~ShelfComebackDelegate() = default;
    virtual void comeBackDlViewController(const std::string& bookName,
                                          const std::string& author,
                                          const std::string& bookPk,
                                          std::int64_t bookSource) = 0;
};

// A shelf book handed to the reading screen: read from its book folder (`bookPath`, relative to the
// library folder), the reading position found by the reader itself.
struct ShelfBookOpening {
    std::string bookPath;
    std::string bookName;
    std::string bookAuthor;
    std::shared_ptr<BookModel> localBookModel;
    // The shelf item the book was opened from.
    int DLViewCellNo = 0;
};

// What the shelf asks of the reading screen it makes from the storyboard: take the book (before its
// view loads) and the shelf to call back when it closes.
class ShelfReaderScreen {
public:
    virtual ~ShelfReaderScreen() = default;
    virtual void openShelfBook(const ShelfBookOpening& opening) = 0;
    virtual void setDlDelegate(std::weak_ptr<ShelfComebackDelegate> delegate) = 0;
};
