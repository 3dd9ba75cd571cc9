#pragma once

// The reading screen opened as its openers open it, without the shelf or a detail screen in front: a
// shelf book from a book folder written here, and an online book from the stand-in's records.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SampleLibrary.h"
#include "reader/screen/LookChapterViewController.h"
#include "support/DownloadBooks.h"

namespace reader_support {

// A book folder's chapter: its title and the file's bytes as stored.
struct FolderChapter {
    std::string title;
    std::string body;
};

struct FolderBook {
    std::string name = "书名";
    std::string author = "作者";
    std::int64_t source = 1;
    bool builtIn = false;
    std::vector<FolderChapter> chapters;
    // The shelf row's chapter count; the number of chapters when negative.
    std::int64_t subCount = -1;
    std::string webPath = "http://www.example.com/book/1";
};

// A source-1 chapter file holding `content` as its text.
std::string webSearchBody(const std::string& content);
// `n` chapters of the first service, each `paragraphs` paragraphs long.
std::vector<FolderChapter> webSearchChapters(int n, int paragraphs);

// Writes the folder (index and chapter files) under Library/BooksDownloads; its relative path.
std::string writeFolder(const FolderBook& book);
// Removes the positions and bookmarks saved for the book's title, author and address, so that it
// opens as read for the first time (the reader saves a position after every chapter it loads).
void forgetBook(const FolderBook& book);
// A first-service book of `chapters` chapters of `paragraphs` paragraphs named `name`, its folder
// written and nothing saved for it, in a reading screen whose view is not loaded.
std::shared_ptr<LookChapterViewController> freshFolderReader(const std::string& name,
                                                             int chapters,
                                                             int paragraphs);

// The scenes the reading screen needs: the page and the screen itself.
void registerReaderScreenScenes();

// The reading screen for a shelf row, its fields set as the shelf sets them when it opens a book;
// the view not loaded.
std::shared_ptr<LookChapterViewController> shelfReader(const std::shared_ptr<BookModel>& row,
                                                       bool builtIn = false);
// The same for a folder written by writeFolder.
std::shared_ptr<LookChapterViewController> folderReader(const FolderBook& book,
                                                        const std::string& relativePath);

// The reading screen for an online book of the stand-in, opened at chapter `index` of `catalogue`
// as a catalogue screen opens it (the record for source 1 has `bookSource` 1).
std::shared_ptr<LookChapterViewController> onlineReader(const services::SampleLibrary& library,
                                                        const services::SampleBook& book,
                                                        const download_support::Catalogue& catalogue,
                                                        std::int64_t index);
// The same for the stand-in's standard book of `source`, its catalogue fetched from the stand-in;
// nullptr when the catalogue cannot be had.
std::shared_ptr<LookChapterViewController> standardOnlineReader(const services::SampleLibrary& library,
                                                                int source,
                                                                std::int64_t index);

// The reading settings the screen tests start from: day mode, size 18, spacing 12, font style 4,
// colour style 1, no dimming, simplified script, no shake colours and the page-turn style given.
void readingDefaults(std::int64_t animation = 0);

// The text on the page on screen.
std::u16string pageText(const LookChapterViewController& screen);

}  // namespace reader_support
