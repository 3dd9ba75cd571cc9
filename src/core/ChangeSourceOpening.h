#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/BookModel.h"
#include "platform/foundation/Value.h"

// What the reading screen adopts to take a chapter from another site: the chosen chapter
// dictionary ("href", "cid", "index", "text", and for another site "create_time" and "rank").
class ChangeSourceLookBookDelegate {
public:
    virtual ~ChangeSourceLookBookDelegate() = default;
    virtual void changeSourceData(const ns::Value& chapter) = 0;
};

// The change-of-source list's opening values, as the reading screen sets them before presenting
// the list (scene "changeBookSourceTableViewController") inside a navigation controller of its own.
struct ChangeSourceOpening {
    // Held weakly: the reading screen outlives the list it presents.
    std::weak_ptr<ChangeSourceLookBookDelegate> delegate;
    std::string current_ChaptetName;
    // The chapter's number in the book, from 0 (also n of its file <n>.txt).
    std::int64_t current_Chapter = 0;
    // 0 a shelf book read from its folder, 1 a first-service book read online; other values: the
    // list asks nothing.
    std::int32_t contentType = 0;
    std::optional<ns::Value> current_ChapterDic;
    bool isHaveBookSourceRecored = false;
    std::shared_ptr<BookModel> bookModel;
};

class ChangeSourceListScreen {
public:
    static constexpr const char* kSceneIdentifier = "changeBookSourceTableViewController";
    virtual ~ChangeSourceListScreen() = default;
    // Sets every opening value; called before the view loads.
    virtual void setOpening(const ChangeSourceOpening& opening) = 0;
};
