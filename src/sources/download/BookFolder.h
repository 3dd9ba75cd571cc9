#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/gfx/Image.h"

// The chapters one run of an engine writes whose data may not be on the disk yet. A chapter file
// handed in here has had its write-back started and stays open until settle() has waited for it:
// an index that names the chapters is written only after that, so after a power cut no index names
// a chapter whose text did not reach the disk. Every kSettleEvery chapters the thread that hands in
// the last one waits for them and commits the folder, so the journal commits stay small and are
// spread over the download, and the final wait covers only the last few.
class ChapterWriteback {
public:
    static constexpr std::size_t kSettleEvery = 64;

    explicit ChapterWriteback(std::string folderPath);
    ~ChapterWriteback();
    ChapterWriteback(const ChapterWriteback&) = delete;
    ChapterWriteback& operator=(const ChapterWriteback&) = delete;

    // Takes the open descriptor of a written chapter file whose write-back has started.
    void add(int fd);
    // Waits until the data of every chapter handed in so far is on the disk and closes them; false
    // when the disk reported an error for any of them. The metadata is committed by the next flush
    // of anything in the folder (the index).
    bool settle();

private:
    // Waits for the write-back of `fds` and closes them; commits the folder's metadata when
    // `commit`. False when the disk reported an error for any of them.
    bool waitAndClose(std::vector<int> fds, bool commit);

    std::string m_folderPath;
    ns::Mutex m_mutex;
    std::vector<int> m_open GUARDED_BY(m_mutex);
    bool m_failed GUARDED_BY(m_mutex) = false;
};

// One record of a book folder's index: the chapter's title and the name of its chapter file.
struct BookIndexRecord {
    std::string title;
    std::string fileName;
    bool operator==(const BookIndexRecord&) const = default;
};

// A shelf book's offline text: the folder Library/BooksDownloads/<name><yyyyMMddHHmmss>/ with its
// index and one file per chapter, and the cover Library/BooksPics/<folder name>.jpg beside it. The
// folder and the cover belong to one shelf row: a book put on the shelf while its name is in use
// (the same title in the same second) gets "-2", "-3", ... after the stamp.
//
// - index.txt: UTF-8, no byte-order mark, records "<title>|||<n>.txt\r" one after the other; record k
//   names the file of chapter k, which is what readers rely on: they open chapter k by position. The
//   index is only ever replaced whole (temporary file, then rename).
// - <n>.txt: the body of chapter n's answer exactly as it arrived (after transfer decoding), in the
//   format of the book's source; ChapterText::locate finds the chapter in it.
//
// Every piece of the program that writes or reads a book folder goes through this class: the
// engines write it, the reading screen and the chapter list read it, the detail screens create it
// (a deleted book's folder goes through BookRemoval). Names from outside never leave their folder:
// a book name becomes a file name only through sanitizedName(), titles are made safe for the index
// by indexRecord(), and remove() deletes only folders strictly inside BooksDownloads.
//
// A chapter file is replaced only by a whole, successful answer that holds the chapter where a
// reader looks for it (commitChapter), so a failed, cut or garbled answer never spoils a chapter
// that was good.
//
// The operations touch files only; they may run on any thread. Two writers of the same folder are
// not coordinated beyond each file being replaced atomically.
class BookFolder {
public:
    static constexpr const char* kIndexFileName = "index.txt";
    static constexpr const char* kDownloadsFolderName = "BooksDownloads";
    // Longest book name (in bytes) kept in a folder name; the 14-digit stamp, a "-999" and ".jpg"
    // still fit in a file name of 255 bytes, with room for a temporary name's ending.
    static constexpr std::size_t kMaxNameBytes = 180;

    // ---- Names and places ----

    // Folders below the library folder: the covers, and where built-in books are unpacked.
    static constexpr const char* kCoversFolderName = "BooksPics";
    static constexpr const char* kUnzippedFolderName = "UnzippedTxt";

    // <library>/BooksDownloads.
    static std::string downloadsDirectory();
    // A book name made safe as (the front of) one file name: "/" and NUL become "_", a run of
    // leading dots becomes underscores, and the name is cut to kMaxNameBytes on a character
    // boundary. Ordinary names come back unchanged.
    static std::string sanitizedName(std::string_view bookName);
    // The folder name of a book put on the shelf at `shelvedAt` (seconds since 1970): the sanitised
    // name followed by the time stamp "yyyyMMddHHmmss" in local time.
    static std::string folderName(std::string_view bookName, double shelvedAt);
    // "UnzippedTxt/<name>", where a built-in book is unpacked, relative to the library folder;
    // nothing for a name that cannot stand as one path component (ns::isSafePathComponent).
    static std::optional<std::string> unzippedRelativePath(std::string_view bookName);
    // "BooksDownloads/<folder name>", the path the shelf row keeps (`bookDownloadLocalPath`).
    static std::string relativePath(std::string_view folderName);
    // "<n>.txt".
    static std::string chapterFileName(std::int64_t n);
    // One index record: the title, "|||", the chapter file name, "\r". A "\r" in the title becomes
    // a space and a run of "|" that would read as a separator ("|||", or "|" at the title's end)
    // becomes full-width "｜", so the record cannot split or swallow its file name.
    static std::string indexRecord(std::string_view title, std::int64_t n);

    explicit BookFolder(std::string absolutePath);
    // The folder of a shelf row's `bookDownloadLocalPath`.
    static BookFolder atRelativePath(std::string_view bookDownloadLocalPath);

    const std::string& path() const { return m_path; }
    // The folder's own name (its last path component).
    std::string name() const;
    std::string indexPath() const;
    std::string chapterPath(std::int64_t n) const;
    // Library/BooksPics/<folder name>.jpg.
    std::string coverPath() const;
    // Whether the folder lies strictly inside BooksDownloads (after resolving "..", "." and links).
    bool isInsideDownloads() const;

    // ---- Writing ----

    struct Shelved {
        // "BooksDownloads/<folder name>".
        std::string relativePath;
        // The cover's file name in BooksPics, "" when no cover could be saved.
        std::string coverFileName;
    };
    // Puts a new book's folder in place: creates the folder (with missing parents), writes an empty
    // index and saves `cover` when there is one. The folder is always a new one, and its cover's
    // name is free: when either name is in use (checked by creating, so two books racing for a name
    // cannot both get it) the next of "<folder name>-2", "-3", ... is tried. Nothing when the
    // folder cannot be made.
    static std::optional<Shelved> create(std::string_view bookName,
                                         double shelvedAt,
                                         const gfx::ImagePtr& cover);

    // Creates the folder when nothing is at its path. False when it cannot.
    bool ensureExists() const;
    // Empties the index (replacing it in one step).
    bool resetIndex() const;
    // Replaces the index by `indexText` (records made with indexRecord).
    bool writeIndex(std::string_view indexText) const;
    // Keeps the first `keep` records of the index and puts `newRecords` after them, in one write.
    // False, and the index untouched, when the index cannot be read as UTF-8, holds fewer than
    // `keep` records, or cannot be written. When it holds exactly `keep` records the result is the
    // old text followed by the new one.
    bool extendIndex(std::int64_t keep, std::string_view newRecords) const;

    // A fresh path inside the folder for chapter n's answer to be streamed into.
    std::string chapterDownloadPath(std::int64_t n) const;
    // Moves a downloaded answer into place as chapter n when it holds the chapter text of a book
    // of `source`; otherwise removes it and keeps what chapter n had. True when it was moved.
    bool commitChapter(std::int64_t n, const std::string& downloadPath, std::int64_t source) const;
    // The same for an answer held in memory: when `body` holds the chapter text it is written to a
    // fresh download path, marked as excluded from backups, and renamed into place as chapter n;
    // otherwise, or when it cannot be written whole, chapter n keeps what it had. True when it was
    // replaced. The file is on the disk before the call returns, or, with a `writeback`, once that
    // has settled.
    bool commitChapterBody(std::int64_t n,
                           std::string_view body,
                           std::int64_t source,
                           ChapterWriteback* writeback = nullptr) const;
    // Removes what an interrupted download left behind (partial answers, temporary index files).
    void removeLeftovers() const;

    // Whether an image can be read from the cover file.
    bool hasCover() const;
    // Saves the cover as a JPEG under the folder's name; its file name, or "" when not saved.
    std::string saveCover(const gfx::ImagePtr& image) const;

    // Marks the index and then every entry of the folder as excluded from backups, leaving out the
    // entries `alreadyExcluded` names (files the caller has marked itself).
    void excludeAllFromBackup(
        const std::function<bool(std::string_view entry)>& alreadyExcluded = nullptr) const;

    // Removes the folder and its cover at once, for a folder no row names yet (a deleted shelf
    // book's files go through BookRemoval). Refuses (false) a folder that does not lie strictly
    // inside BooksDownloads; the cover is removed only as a file inside BooksPics.
    bool remove() const;

    // ---- Reading ----

    // The index's text, nothing when it cannot be read as UTF-8.
    std::optional<std::string> readIndexText() const;
    // The records, in order: the text is split at each "\r" and each piece at "|||"; a piece of
    // exactly two parts is a record (both parts trimmed of white space and line breaks), any other
    // piece is skipped. Empty when the index cannot be read.
    std::vector<BookIndexRecord> readIndex() const;
    // The records of an index's text, as readIndex reads them.
    static std::vector<BookIndexRecord> recordsOf(std::string_view indexText);
    // Chapter k's text for a book of `source` (1, 2, 3, 4, 5, 6), decoded (GB18030 for source 3) and
    // taken from where the source's answers hold it; nothing for a missing chapter (no file, an
    // unreadable file, or no text where it should be).
    std::optional<std::string> readChapter(std::int64_t k, std::int64_t source) const;

private:
    // Removes `cover` when it is a regular file strictly inside BooksPics and answers whether that
    // worked; nothing (and no answer) for anything else.
    static std::optional<bool> removeCoverFile(const std::string& cover);
    // Renames a download path over chapter n; removes it when that fails.
    bool moveIntoPlace(std::int64_t n, const std::string& downloadPath) const;

    std::string m_path;
};
