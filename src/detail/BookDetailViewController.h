#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/net/DataTask.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

// The detail screen of a first-service book: everything it shows comes from one answer of the
// service at detailListUrl, which also carries the book's chapter list. No list opens it; an opener
// sets bookName and detailListUrl (and coverImageUrl when it knows a cover) and shows it inside a
// navigation controller.
class BookDetailViewController : public ui::ViewController {
public:
    static constexpr const char* kSceneIdentifier = "bookDetailViewController";
    static constexpr const char* kLoadingText = "玩命加载中...";
    static constexpr const char* kLoadFailed = "详情加载失败,稍后再试";

    std::string detailListUrl;
    std::string bookName;
    std::string coverImageUrl;

    std::shared_ptr<net::DataTask> getBookDetailTask;
    // The answer's root object and its chapter list ("data"."group").
    ns::Value bookDetailDict;
    ns::Value bookDetailSubDict;
    bool haveDL = false;
    std::int64_t PK = 0;

    ui::ImageView* bookCoverImageView = nullptr;
    ui::Label* booksName = nullptr;
    ui::Label* booksAuthor = nullptr;
    ui::Label* booksCategory = nullptr;
    ui::Label* booksStatus = nullptr;
    ui::TextView* booksSummary = nullptr;
    ui::Label* zuiXinhapterLabel = nullptr;
    ui::View* middleView = nullptr;
    ui::Button* btnReadBook = nullptr;
    ui::Button* btnHuanCunload = nullptr;
    ui::Button* btnMuluButton = nullptr;
    ui::Button* btnShareButton = nullptr;

    // Whether the answer has been shown (the controls take touches) or the load failed.
    bool isShown() const { return m_shown; }
    bool isFailed() const { return m_failed; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void loadBookDetail();
    // The address key of a web path, as stored reading positions are keyed.
    static std::string interceptionLink(const std::string& path);
    // "last_chapter_index" as a chapter of a list of `count` chapters.
    static std::size_t latestChapter(const ns::Value& lastIndex, std::size_t count);

private:
    void answered(const std::optional<std::string>& body, bool requestFailed);
    void showAnswer();
    void goFailed();
    void setControlsEnabled(bool enabled);
    void styleButtons(bool grey);
    // The answer's text for a key of "data": nothing when it is missing, null, not text or empty.
    std::optional<std::string> text(const char* key) const;

    bool m_shown = false;
    bool m_failed = false;
};
