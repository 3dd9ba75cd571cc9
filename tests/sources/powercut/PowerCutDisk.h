#pragma once

// A model of the disk under one folder tree, put beneath the program's durable writes
// (ns::FileOperations) so that a test can cut the power at any one of them.
//
// Every call passes through to the real file system, so the program runs as usual and reads what
// it wrote (the page cache). Beside that, the model keeps what the disk itself holds: the data and
// the names that have been made durable, and the ones still on their way. Flushes are answered by
// the model alone (nothing needs to reach the real disk), which keeps the simulation quick.
//
// The power may go at the start of any counted call (every call on a path or descriptor below the
// root). At such a cut the model takes an image of what a reboot would find: everything made
// durable, plus any part of what was still on its way that the file system may have written, in an
// order it may have chosen. The program is not stopped; later cuts of the same run are other,
// independent power cuts of the same history.
//
// Two file systems are modelled:
//
// - Journal: ext4 in its default mode (ordered data, delayed allocation). The changes of names and
//   sizes go into one journal that reaches the disk in order: a cut keeps everything committed
//   (by any fsync, fdatasync or flush of a folder) and any prefix of what came after. A file's data
//   reaches the disk by its write-back: it is on the disk once waited for (sync_file_range with
//   SYNC_FILE_RANGE_WAIT_AFTER, fsync, fdatasync), and its new size goes into the journal then;
//   data whose write-back nobody waited for may survive in whole pages from the start, or not at
//   all. A rename over an existing file starts the write-back of the renamed file and commits its
//   data with the rename (auto_da_alloc). The program may defer chapter flushes here.
// - Posix: only what POSIX promises. A file's data is durable once the file has been fsync'd or
//   fdatasync'd; until then a cut may keep it, drop it, or tear it (each 512-byte sector the new
//   bytes, the old, or garbage; the size old or new). A name created, renamed or removed in a
//   folder is durable once that folder has been flushed; until then each such change may or may not
//   survive, independently of the changes to other names, so a rename can reach the disk before
//   the data of the file it names, and a file flushed on its own can lose its name.
//
// Files the program opens outside the root pass through unmodelled.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/FileOperations.h"

class PowerCutDisk : public ns::FileOperations {
public:
    enum class Kind { Journal, Posix };

    using Content = std::shared_ptr<const std::string>;

    // What the disk holds after the power came back.
    struct Image {
        // The power went at the start of this call (counted from 1).
        std::uint64_t operation = 0;
        // Relative paths below the root.
        std::set<std::string> folders;
        std::map<std::string, Content> files;
        // Every content that a file name was given whole before the cut: the files the program
        // wrote and then named so, and the files already there when the model started.
        std::map<std::string, std::vector<Content>> versions;
        // Changes on their way at the cut that the image dropped, tore or kept out of order.
        std::size_t lost = 0;
    };

    // Models the tree at `root` (which must exist), taking what is in it now as durable.
    PowerCutDisk(std::string root, Kind kind, std::uint64_t seed);

    // The power goes at the start of each of the calls numbered `operations`. At each cut the image
    // is taken and then `atCut` runs, before any other modelled call can proceed (so the caller can
    // record, say, the database as it stood at the cut).
    void cutAt(std::set<std::uint64_t> operations, std::function<void()> atCut);

    // Calls counted so far.
    std::uint64_t operationCount() const;
    // Folders and files found below the root that the model had not seen made: something wrote
    // there without going through the model.
    std::size_t strangers() const;
    std::vector<Image> takeImages();

    // Replaces what is below the real `root` by `image`.
    static bool restore(const Image& image, const std::string& root);

    int open(const char* path, int flags, mode_t mode) override;
    ssize_t write(int fd, const void* bytes, std::size_t size) override;
    int fsync(int fd) override;
    int fdatasync(int fd) override;
    int syncFileRange(int fd, unsigned int flags) override;
    int close(int fd) override;
    int rename(const char* from, const char* to) override;
    int unlink(const char* path) override;
    int mkdir(const char* path, mode_t mode) override;
    bool commitsInOrder(int fd) override;

private:
    using Entries = std::map<std::string, int>;

    // A file or folder as the program sees it (what the disk holds is in m_durable).
    struct Node {
        bool folder = false;
        // A file's data.
        Content live;
        // A folder's names.
        Entries entries;
        // A folder's path relative to the root ("" for the root).
        std::string path;
    };

    // A change on its way to the disk.
    struct Change {
        enum class Type { Name, Rename, Data } type = Type::Name;
        // Name: folder/name now names `node` (-1: nothing). Rename: `node` moves from folder/name
        // to toFolder/toName. Data: `node`'s data is `content` on the disk.
        int folder = -1;
        std::string name;
        int toFolder = -1;
        std::string toName;
        int node = -1;
        Content content;
    };

    struct OpenFile {
        int node = -1;
        std::size_t offset = 0;
    };

    // What the disk holds, per node: a folder's names, a file's data.
    struct Disk {
        std::vector<Entries> entries;
        std::vector<Content> data;
    };

    // Counts a call; at a chosen one takes the image (and runs atCut). With m_lock held.
    void count();
    Image cut();
    void apply(const Change& change, Disk& disk) const;
    void commit();
    void syncFolder(int folder);
    void link(int folder, const std::string& name, int node);

    // The folder node and last name of a path below the root, or {-1, ""}.
    std::pair<int, std::string> locate(const std::string& path);
    int lookup(int folder, const std::string& name);
    int adopt(const std::string& path, const std::string& relative);
    std::string relativeOf(int folder, const std::string& name) const;

    std::string m_root;
    Kind m_kind;
    std::mt19937_64 m_random;

    mutable std::mutex m_lock;
    std::vector<Node> m_nodes;
    // What is durable, and the changes on their way (in the order they were made).
    Disk m_durable;
    std::vector<Change> m_pending;
    std::map<int, OpenFile> m_open;
    // Every node a name was given, in order.
    std::map<std::string, std::vector<int>> m_named;
    std::uint64_t m_count = 0;
    std::size_t m_strangers = 0;
    std::set<std::uint64_t> m_cuts;
    std::function<void()> m_atCut;
    std::vector<Image> m_images;
};

// Installs a model for the life of the scope.
class InstalledDisk {
public:
    explicit InstalledDisk(PowerCutDisk& disk) { ns::setFileOperations(&disk); }
    ~InstalledDisk() { ns::setFileOperations(nullptr); }
    InstalledDisk(const InstalledDisk&) = delete;
    InstalledDisk& operator=(const InstalledDisk&) = delete;
};
