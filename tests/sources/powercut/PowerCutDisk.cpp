/*
 * Models what a disk would hold after a power cut under one folder tree, while every call still
 * goes through to the real file system. Each file or folder below the root is a node with three
 * parallel per-node records: its live state in m_nodes, and its durable names or data in
 * m_durable. Changes that are not yet durable queue in m_pending in call order. Each counted call
 * runs count() before the real call, and at a chosen number cut() builds an Image from the durable
 * state plus a random share of what is pending. fsync-type calls move pending changes into
 * m_durable: all of them in Journal mode, one folder's in Posix mode. Public calls take m_lock;
 * the private helpers assume it is held.
 */
#include "PowerCutDisk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/foundation/FileManager.h"

namespace fs = std::filesystem;

namespace {

// The unit in which Journal write-back of data nobody waited for survives, counted from the start
// of the file.
constexpr std::size_t kPage = 4096;
// The unit in which Posix mode tears unflushed data.
constexpr std::size_t kSector = 512;

const PowerCutDisk::Content& emptyContent() {
    static const PowerCutDisk::Content empty = std::make_shared<const std::string>();
    return empty;
}

// Pointer equality skips the byte comparison when live and durable share one string, as they do
// right after a sync; both pointers must be non-null.
bool same(const PowerCutDisk::Content& a, const PowerCutDisk::Content& b) {
    return a == b || *a == *b;
}

// Splits on '/' and drops empty parts and ".": "a//./b/" gives {"a", "b"}; ".." is kept for locate
// to reject. The `<=` bound lets the text after the last slash be read.
std::vector<std::string> components(const std::string& relative) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t slash = relative.find('/', start);
        if (slash == std::string::npos) {
            slash = relative.size();
        }
        std::string part = relative.substr(start, slash - start);
        if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = slash + 1;
    }
    return parts;
}

}  // namespace

PowerCutDisk::PowerCutDisk(std::string root, Kind kind, std::uint64_t seed)
    : m_root(std::move(root)), m_kind(kind), m_random(seed) {
    // Trailing slashes would break the `m_root + "/"` prefix checks; a lone "/" is kept.
    while (m_root.size() > 1 && m_root.back() == '/') {
        m_root.pop_back();
    }
    // adopt does not lock, so the lock is held here as every helper expects; node 0 becomes the
    // root folder.
    std::lock_guard guard(m_lock);
    adopt(m_root, "");
    // What was there at the start is not strange.
    m_strangers = 0;
}

// Replaces any earlier cut set; the numbers are compared with the absolute call count, so a caller
// passes operationCount() plus an offset.
void PowerCutDisk::cutAt(std::set<std::uint64_t> operations, std::function<void()> atCut) {
    std::lock_guard guard(m_lock);
    m_cuts = std::move(operations);
    m_atCut = std::move(atCut);
}

std::uint64_t PowerCutDisk::operationCount() const {
    std::lock_guard guard(m_lock);
    return m_count;
}

std::size_t PowerCutDisk::strangers() const {
    std::lock_guard guard(m_lock);
    return m_strangers;
}

// Hands over the images taken so far and empties the list, so a later call returns only newer
// ones.
std::vector<PowerCutDisk::Image> PowerCutDisk::takeImages() {
    std::lock_guard guard(m_lock);
    return std::exchange(m_images, {});
}

// ---- The tree ----

int PowerCutDisk::adopt(const std::string& path, const std::string& relative) {
    // symlink_status does not follow links, so only real regular files and folders become nodes;
    // anything else returns -1 and is left unmodelled.
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    if (error || !(fs::is_directory(status) || fs::is_regular_file(status))) {
        return -1;
    }
    // The new index is valid in m_nodes, m_durable.entries and m_durable.data alike; every place
    // that adds a node grows all three together.
    const int node = static_cast<int>(m_nodes.size());
    m_nodes.push_back({});
    m_durable.entries.emplace_back();
    m_durable.data.push_back(emptyContent());
    // Each adoption counts as a stranger; the constructor resets the count after adopting what was
    // already there.
    ++m_strangers;
    if (fs::is_regular_file(status)) {
        // A file that cannot be read is taken as empty; its content is durable at once because it
        // was found on the disk.
        Content content = std::make_shared<const std::string>(ns::readFile(path).value_or(""));
        m_nodes[node].live = content;
        m_durable.data[node] = content;
        m_named[relative].push_back(node);
        return node;
    }
    // Only folders keep a path, because relativeOf builds names from a folder's path.
    m_nodes[node].folder = true;
    m_nodes[node].live = emptyContent();
    m_nodes[node].path = relative;
    if (!relative.empty()) {
        m_named[relative].push_back(node);
    }
    // An iteration error ends the loop quietly, leaving the folder with whatever entries were
    // read.
    for (const auto& entry : fs::directory_iterator(path, error)) {
        const std::string name = entry.path().filename().string();
        const int child = adopt(entry.path().string(), relative.empty() ? name : relative + "/" + name);
        if (child >= 0) {
            m_nodes[node].entries[name] = child;
            m_durable.entries[node][name] = child;
        }
    }
    return node;
}

// For folder path "book" and name "1.txt" this gives "book/1.txt"; for the root it gives "1.txt".
std::string PowerCutDisk::relativeOf(int folder, const std::string& name) const {
    const std::string& path = m_nodes[folder].path;
    return path.empty() ? name : path + "/" + name;
}

// A name the live tree does not know is adopted from the real disk and entered in both the live
// and the durable names, since it was there without a change from the model.
int PowerCutDisk::lookup(int folder, const std::string& name) {
    const auto found = m_nodes[folder].entries.find(name);
    if (found != m_nodes[folder].entries.end()) {
        return found->second;
    }
    const std::string relative = relativeOf(folder, name);
    const int node = adopt(m_root + "/" + relative, relative);
    if (node >= 0) {
        m_nodes[folder].entries[name] = node;
        m_durable.entries[folder][name] = node;
    }
    return node;
}

// With root "/r", "/r/book/1.txt" walks "book" from node 0 and returns {book's node, "1.txt"}. The
// last name is not looked up, so it may not exist yet. The root itself, or any path holding "..",
// gives -1.
std::pair<int, std::string> PowerCutDisk::locate(const std::string& path) {
    if (!path.starts_with(m_root + "/")) {
        return {-1, ""};
    }
    std::vector<std::string> parts = components(path.substr(m_root.size() + 1));
    if (parts.empty() || std::find(parts.begin(), parts.end(), "..") != parts.end()) {
        return {-1, ""};
    }
    int folder = 0;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        folder = lookup(folder, parts[i]);
        if (folder < 0 || !m_nodes[folder].folder) {
            return {-1, ""};
        }
    }
    return {folder, parts.back()};
}

// The live tree sees the name at once; the disk sees it only through the queued Name change.
// m_named records the node for Image::versions.
void PowerCutDisk::link(int folder, const std::string& name, int node) {
    m_nodes[folder].entries[name] = node;
    m_pending.push_back({Change::Type::Name, folder, name, -1, "", node, nullptr});
    m_named[relativeOf(folder, name)].push_back(node);
}

// ---- Durability ----

void PowerCutDisk::apply(const Change& change, Disk& disk) const {
    switch (change.type) {
        case Change::Type::Name:
            // A Name change with node -1 is a removal.
            if (change.node < 0) {
                disk.entries[change.folder].erase(change.name);
            } else {
                disk.entries[change.folder][change.name] = change.node;
            }
            break;
        case Change::Type::Rename:
            // The target name now names the node, dropping whatever it named before.
            disk.entries[change.folder].erase(change.name);
            disk.entries[change.toFolder][change.toName] = change.node;
            break;
        case Change::Type::Data:
            disk.data[change.node] = change.content;
            break;
    }
}

void PowerCutDisk::commit() {
    // Journal mode: every pending change becomes durable, in call order.
    for (const Change& change : m_pending) {
        apply(change, m_durable);
    }
    m_pending.clear();
}

void PowerCutDisk::syncFolder(int folder) {
    std::vector<Change> rest;
    // Posix mode: only changes whose source or target folder is this one become durable; the rest
    // keep their relative order.
    for (Change& change : m_pending) {
        if (change.folder == folder || change.toFolder == folder) {
            apply(change, m_durable);
        } else {
            rest.push_back(std::move(change));
        }
    }
    m_pending = std::move(rest);
}

void PowerCutDisk::count() {
    // Counting starts at 1; callers count before the real call, so an image shows the state before
    // the call.
    ++m_count;
    if (m_cuts.count(m_count) != 0) {
        m_images.push_back(cut());
        if (m_atCut) {
            m_atCut();
        }
    }
}

PowerCutDisk::Image PowerCutDisk::cut() {
    Image image;
    image.operation = m_count;
    // cut works on a copy and never changes m_durable or m_pending, so later cuts stay
    // independent; only the random stream moves on.
    Disk disk = m_durable;

    if (m_kind == Kind::Journal) {
        // Everything committed, and whatever prefix of the rest the journal got to write.
        std::size_t kept = m_pending.size();
        // Either nothing, everything, or a random prefix of the pending journal reaches the disk,
        // each chosen one time in three.
        switch (m_random() % 3) {
            case 0:
                kept = 0;
                break;
            case 1:
                break;
            default:
                kept = m_random() % (m_pending.size() + 1);
        }
        for (std::size_t i = 0; i < kept; ++i) {
            apply(m_pending[i], disk);
        }
        // A dropped journal tail counts as one loss however long it is.
        image.lost += kept < m_pending.size() ? 1 : 0;
    } else {
        // Each name's changes survive as a prefix of their own; different names in any mix.
        std::set<std::pair<int, std::string>> broken;
        // Once one change to a name is dropped, every later change to that name is dropped as
        // well, so each name keeps a prefix of its own changes. A rename touches two names and is
        // blocked by either.
        for (const Change& change : m_pending) {
            std::vector<std::pair<int, std::string>> names = {{change.folder, change.name}};
            if (change.type == Change::Type::Rename) {
                names.emplace_back(change.toFolder, change.toName);
            }
            const bool blocked = std::any_of(names.begin(), names.end(),
                                             [&](const auto& name) { return broken.count(name) != 0; });
            if (blocked || m_random() % 2 == 0) {
                broken.insert(names.begin(), names.end());
                ++image.lost;
                continue;
            }
            apply(change, disk);
        }
    }

    // Data that nobody waited for.
    for (std::size_t node = 0; node < m_nodes.size(); ++node) {
        const Node& file = m_nodes[node];
        const Content& durable = disk.data[node];
        // This compares against the image's data after the pending changes are applied, so data
        // carried by an applied Data change counts as arrived.
        if (file.folder || same(file.live, durable)) {
            continue;
        }
        const std::string& live = *file.live;
        // 1 keeps the new data, 0 keeps the old, and 2 keeps part of the new data.
        const unsigned choice = m_random() % 3;
        if (choice == 1) {
            disk.data[node] = file.live;
            continue;
        }
        ++image.lost;
        if (choice == 0) {
            continue;
        }
        if (m_kind == Kind::Journal) {
            // Written back in whole pages from the start, and only as far as it got.
            const std::size_t pages = (live.size() + kPage - 1) / kPage;
            const std::size_t length =
                std::min(live.size(), kPage * (m_random() % std::max<std::size_t>(pages, 1)));
            if (length > durable->size()) {
                disk.data[node] = std::make_shared<const std::string>(live.substr(0, length));
            }
            continue;
        }
        // Torn: the old size or the new, and every sector new, old or garbage.
        const std::string& old = *durable;
        // With old "old" and a 6003-byte live file, a torn file of the old size is one 3-byte
        // sector. Bytes beyond the chosen source's length become random.
        std::string torn(m_random() % 2 == 0 ? old.size() : live.size(), '\0');
        for (std::size_t at = 0; at < torn.size(); at += kSector) {
            const std::size_t end = std::min(torn.size(), at + kSector);
            const unsigned sector = m_random() % 3;
            for (std::size_t i = at; i < end; ++i) {
                if (sector == 0 && i < live.size()) {
                    torn[i] = live[i];
                } else if (sector == 1 && i < old.size()) {
                    torn[i] = old[i];
                } else {
                    torn[i] = static_cast<char>(m_random());
                }
            }
        }
        disk.data[node] = std::make_shared<const std::string>(std::move(torn));
    }

    // What a reboot finds, from the root down.
    std::vector<std::pair<int, std::string>> folders = {{0, ""}};
    // A depth-first walk over the image's names from node 0. A file appears only under names the
    // image still holds, and a node reachable by two names appears under both.
    while (!folders.empty()) {
        const auto [folder, path] = folders.back();
        folders.pop_back();
        for (const auto& [name, node] : disk.entries[folder]) {
            const std::string relative = path.empty() ? name : path + "/" + name;
            if (m_nodes[node].folder) {
                image.folders.insert(relative);
                folders.emplace_back(node, relative);
            } else {
                image.files[relative] = disk.data[node];
            }
        }
    }
    // Versions hold each named file node's live content as it is at the cut, not as it was when
    // the name was given.
    for (const auto& [relative, nodes] : m_named) {
        for (const int node : nodes) {
            if (!m_nodes[node].folder) {
                image.versions[relative].push_back(m_nodes[node].live);
            }
        }
    }
    return image;
}

bool PowerCutDisk::restore(const Image& image, const std::string& root) {
    std::error_code error;
    // Empties root first; the first removal error stops the restore.
    for (const auto& entry : fs::directory_iterator(root, error)) {
        fs::remove_all(entry.path(), error);
        if (error) {
            return false;
        }
    }
    for (const std::string& folder : image.folders) {
        // create_directories returns false for a folder that already exists, which is not a
        // failure; only a set error fails.
        if (!fs::create_directories(root + "/" + folder, error) && error) {
            return false;
        }
    }
    for (const auto& [relative, content] : image.files) {
        std::ofstream out(root + "/" + relative, std::ios::binary | std::ios::trunc);
        out.write(content->data(), static_cast<std::streamsize>(content->size()));
        if (!out) {
            return false;
        }
    }
    return true;
}

// ---- The calls ----

int PowerCutDisk::open(const char* path, int flags, mode_t mode) {
    std::lock_guard guard(m_lock);
    const std::string where(path);
    // Calls on the root itself are counted too, and are counted even when the real open fails.
    const bool modelled = where == m_root || where.starts_with(m_root + "/");
    if (modelled) {
        count();
    }
    const int fd = ::open(path, flags, mode);
    if (fd < 0 || !modelled) {
        return fd;
    }
    // Opening the root maps to node 0, so an fsync on its descriptor syncs the root folder.
    int node = 0;
    if (where != m_root) {
        const auto [folder, name] = locate(where);
        if (folder < 0) {
            return fd;
        }
        const auto found = m_nodes[folder].entries.find(name);
        // A new node is made only for a name the live tree lacks under O_CREAT. Otherwise lookup
        // finds the node or adopts it from the disk, where the successful open shows it exists.
        if (found == m_nodes[folder].entries.end() && (flags & O_CREAT) != 0) {
            node = static_cast<int>(m_nodes.size());
            m_nodes.push_back({});
            m_nodes[node].live = emptyContent();
            m_durable.entries.emplace_back();
            m_durable.data.push_back(emptyContent());
            link(folder, name, node);
        } else {
            node = lookup(folder, name);
        }
    }
    if (node >= 0) {
        // Truncation changes only the live data; the disk keeps the old data until a sync.
        if ((flags & O_TRUNC) != 0 && !m_nodes[node].folder) {
            m_nodes[node].live = emptyContent();
        }
        // The descriptor starts at offset 0, and a reused descriptor number replaces the earlier
        // entry.
        m_open[fd] = {node, 0};
    }
    return fd;
}

// Only descriptors opened through the model are counted and tracked; a short write records only
// the bytes the real write took.
ssize_t PowerCutDisk::write(int fd, const void* bytes, std::size_t size) {
    std::lock_guard guard(m_lock);
    const auto file = m_open.find(fd);
    if (file != m_open.end()) {
        count();
    }
    const ssize_t written = ::write(fd, bytes, size);
    if (file == m_open.end() || written <= 0) {
        return written;
    }
    Node& node = m_nodes[file->second.node];
    std::string data = *node.live;
    // Writing past the end zero-fills the gap: a 3-byte file written 100 bytes at offset 4096
    // becomes 4196 bytes.
    const std::size_t end = file->second.offset + static_cast<std::size_t>(written);
    if (data.size() < end) {
        data.resize(end, '\0');
    }
    data.replace(file->second.offset, static_cast<std::size_t>(written), static_cast<const char*>(bytes),
                 static_cast<std::size_t>(written));
    // A new string for every write leaves the contents already held by m_durable, m_pending and
    // the images unchanged.
    node.live = std::make_shared<const std::string>(std::move(data));
    file->second.offset = end;
    return written;
}

int PowerCutDisk::fsync(int fd) {
    std::lock_guard guard(m_lock);
    const auto file = m_open.find(fd);
    if (file == m_open.end()) {
        return ::fsync(fd);
    }
    count();
    const int node = file->second.node;
    // A folder's fsync makes names durable: in Journal mode every pending change, in Posix mode
    // those of this folder only.
    if (m_nodes[node].folder) {
        if (m_kind == Kind::Journal) {
            commit();
        } else {
            syncFolder(node);
        }
        return 0;
    }
    if (m_kind == Kind::Journal) {
        // Journal mode queues the data after the earlier changes, then commits all of them, names
        // included.
        m_pending.push_back({Change::Type::Data, -1, "", -1, "", node, m_nodes[node].live});
        commit();
    } else {
        // Posix mode makes only this file's data durable; its name stays pending until its folder
        // is synced.
        m_durable.data[node] = m_nodes[node].live;
    }
    return 0;
}

int PowerCutDisk::fdatasync(int fd) {
    {
        std::lock_guard guard(m_lock);
        // The lock is released before calling fsync, which takes it again; a std::mutex cannot be
        // locked twice by one thread.
        if (m_open.count(fd) == 0) {
            return ::fdatasync(fd);
        }
    }
    // A file's size is what fdatasync keeps besides its data, so the two are the same here.
    return fsync(fd);
}

int PowerCutDisk::syncFileRange(int fd, unsigned int flags) {
    std::lock_guard guard(m_lock);
    const auto file = m_open.find(fd);
    if (file == m_open.end()) {
        return ns::FileOperations::syncFileRange(fd, flags);
    }
    count();
    const int node = file->second.node;
    // The data becomes a journal entry but is not committed, so it survives only if a cut's
    // journal prefix reaches it. Posix mode counts the call and changes nothing.
    if (m_kind == Kind::Journal && (flags & SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
        // Written back: the data is on the disk and its size goes with the next commit.
        m_pending.push_back({Change::Type::Data, -1, "", -1, "", node, m_nodes[node].live});
    }
    return 0;
}

int PowerCutDisk::close(int fd) {
    std::lock_guard guard(m_lock);
    // Closing keeps the live data; nothing becomes durable here.
    if (m_open.count(fd) != 0) {
        count();
        m_open.erase(fd);
    }
    return ::close(fd);
}

int PowerCutDisk::rename(const char* from, const char* to) {
    std::lock_guard guard(m_lock);
    const std::string source(from);
    const std::string target(to);
    // A rename out of or into the root passes through uncounted.
    const bool modelled = source.starts_with(m_root + "/") && target.starts_with(m_root + "/");
    if (!modelled) {
        return ::rename(from, to);
    }
    count();
    const auto [fromFolder, fromName] = locate(source);
    // Both ends are resolved before the real rename; afterwards the source name no longer exists
    // on the disk and could not be adopted.
    const int node = fromFolder >= 0 ? lookup(fromFolder, fromName) : -1;
    const auto [toFolder, toName] = locate(target);
    const int result = ::rename(from, to);
    if (result != 0 || node < 0 || toFolder < 0) {
        return result;
    }
    const auto replaced = m_nodes[toFolder].entries.find(toName);
    // The Data change is queued before the Rename, so any journal prefix that holds the rename
    // also holds the data.
    if (m_kind == Kind::Journal && replaced != m_nodes[toFolder].entries.end() &&
        !m_nodes[replaced->second].folder && !m_nodes[node].folder) {
        // auto_da_alloc: replacing a file by rename commits the new file's data with the rename.
        m_pending.push_back({Change::Type::Data, -1, "", -1, "", node, m_nodes[node].live});
    }
    m_nodes[fromFolder].entries.erase(fromName);
    m_nodes[toFolder].entries[toName] = node;
    m_pending.push_back({Change::Type::Rename, fromFolder, fromName, toFolder, toName, node, nullptr});
    m_named[relativeOf(toFolder, toName)].push_back(node);
    return 0;
}

// Removal is counted for every path below the root, whether or not it succeeds.
int PowerCutDisk::unlink(const char* path) {
    std::lock_guard guard(m_lock);
    const std::string where(path);
    if (!where.starts_with(m_root + "/")) {
        return ::unlink(path);
    }
    count();
    const auto [folder, name] = locate(where);
    if (folder >= 0) {
        // Adopting first puts a file the model has not seen into the durable names, so the image
        // still holds it until the queued removal is applied.
        lookup(folder, name);
    }
    const int result = ::unlink(path);
    if (result == 0 && folder >= 0) {
        m_nodes[folder].entries.erase(name);
        m_pending.push_back({Change::Type::Name, folder, name, -1, "", -1, nullptr});
    }
    return result;
}

int PowerCutDisk::mkdir(const char* path, mode_t mode) {
    std::lock_guard guard(m_lock);
    const std::string where(path);
    if (!where.starts_with(m_root + "/")) {
        return ::mkdir(path, mode);
    }
    count();
    // The node is made only after the real mkdir succeeds; its path lets relativeOf name its
    // children.
    const int result = ::mkdir(path, mode);
    if (result != 0) {
        return result;
    }
    const auto [folder, name] = locate(where);
    if (folder < 0) {
        return result;
    }
    const int node = static_cast<int>(m_nodes.size());
    m_nodes.push_back({});
    m_nodes[node].folder = true;
    m_nodes[node].live = emptyContent();
    m_nodes[node].path = relativeOf(folder, name);
    m_durable.entries.emplace_back();
    m_durable.data.push_back(emptyContent());
    link(folder, name, node);
    return result;
}

// The descriptor does not matter; only the Journal model keeps its changes in one ordered journal.
bool PowerCutDisk::commitsInOrder(int fd) {
    return m_kind == Kind::Journal;
}
