#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct BookModel;

// Removing a deleted shelf book's files so that a kill at any moment neither leaves them behind nor
// touches another book's.
//
// The files leave their places at once, one rename each, into the removal folder
// Library/BooksRemoved (on the library's own file system), where nothing reads them; what lies there
// is removed afterwards, in the background, and whatever a kill left there at the next launch. So
// that a kill between the row's deletion and those renames loses nothing either, the paths are
// noted first, in a file of the removal folder written in one step ("<id>.note": the paths relative
// to the library folder, each ended by a NUL, which no path holds); the launch takes away what a
// note names and no shelf row names, then drops the note.
//
// Only these are ever taken away: a folder (or file) lying strictly inside BooksDownloads or
// UnzippedTxt, and a regular file lying strictly inside BooksPics, after resolving "..", "." and
// links. Anything else a row names (an empty path, "..", a path that leaves those folders, a folder
// where a cover should be) is left alone and logged. Recursive deletes happen only strictly inside
// the removal folder.
class BookRemoval {
public:
    static constexpr const char* kFolderName = "BooksRemoved";

    // <library>/BooksRemoved.
    static std::string directory();

    // One file a shelf row owns.
    struct File {
        enum class Kind { Folder, Cover };
        Kind kind = Kind::Folder;
        // A folder's path relative to the library folder; a cover's file name in BooksPics.
        std::string path;
        bool operator==(const File&) const = default;
    };
    // The row's folder (`bookDownloadLocalPath`), its cover (`bookCoverLocalPath`) and, for a
    // built-in book, the folder it was unpacked into ("UnzippedTxt/<name>"); empty names left out.
    static std::vector<File> filesOf(const BookModel& row);

    // Notes the row's files before the row is deleted; the note is on the disk when this returns
    // (when it cannot be written, the removal still goes on without it).
    explicit BookRemoval(const BookModel& row);
    BookRemoval(const BookRemoval&) = delete;
    BookRemoval& operator=(const BookRemoval&) = delete;

    // What takeAway moved out of its place.
    struct Removed {
        bool folder = false;
        bool cover = false;
    };
    // The row is gone: moves each file out of its place into the removal folder, then drops the
    // note. Call emptyTaken afterwards (on any thread) to free the space.
    Removed takeAway();
    // The row stays: drops the note and moves nothing.
    void cancel();

    // Removes what removals took away, leaving notes (and files being written) alone. Any thread.
    static void emptyTaken();
    // At launch, before anything shelves or deletes a book: each note left by an interrupted delete
    // has its files taken away, except those a row of `shelf` names (the row was not deleted, or a
    // new book has the name), and is dropped. Without a shelf (the database could not be read) the
    // notes wait for a later launch. emptyTaken then frees the space.
    static void finishInterrupted(const std::optional<std::vector<std::shared_ptr<BookModel>>>& shelf);

private:
    // Moves `file` out of its place into the removal folder under `target` when the rules above let
    // it (or, when it cannot be moved, removes it in place); whether it left its place.
    static bool takeAwayOne(const File& file, const std::string& target);
    // Takes the files away, under names made of `id`; what moved.
    static Removed takeAwayAll(const std::string& id, const std::vector<File>& files);

    std::string m_id;
    std::vector<File> m_files;
    bool m_noted = false;
    bool m_done = false;
};
