#include "history/history_database.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "base/path_rules.h"
#include "format/numeric_pattern.h"
#include "format/visible_text.h"

namespace tolvane {
namespace {

// "Tolv": what tells a history file from any other SQLite file.
constexpr std::int64_t kApplicationId = 0x546f6c76;

std::function<void(std::string_view)>& RecordHook() {
    static std::function<void(std::string_view)> hook;
    return hook;
}

void Point(std::string_view name) {
    if (RecordHook()) RecordHook()(name);
}

// Each step of the schema, from the version before it: index 0 makes
// version 1 from an empty file.
constexpr const char* kUpgrades[] = {
    // Paths: each directory once, as its parent and its name's bytes; a
    // root's row has no parent and holds the whole root path.
    "CREATE TABLE paths(id INTEGER PRIMARY KEY, parent INTEGER, name BLOB NOT NULL);"
    // By parent only: a name is found among its siblings, and the index
    // stays a third of the cost of one that holds the names again.
    "CREATE INDEX paths_by_parent ON paths(parent);"
    "CREATE TABLE runs(id INTEGER PRIMARY KEY, root INTEGER NOT NULL, started INTEGER NOT NULL,"
    " ended INTEGER NOT NULL, measure INTEGER NOT NULL, links_once INTEGER NOT NULL,"
    " exclusions BLOB NOT NULL, total INTEGER NOT NULL, files INTEGER NOT NULL,"
    " directories INTEGER NOT NULL, unread_directories INTEGER NOT NULL,"
    " unread_entries INTEGER NOT NULL);"
    "CREATE INDEX runs_by_root ON runs(root, started);"
    // A directory's state from `run` on, until a later run of its root says
    // otherwise; a NULL total says it is gone.
    "CREATE TABLE states(root INTEGER NOT NULL, path INTEGER NOT NULL, run INTEGER NOT NULL,"
    " total INTEGER, files INTEGER, newest INTEGER, PRIMARY KEY(root, path, run)) WITHOUT ROWID;",
    // Each root's latest states in one value (see StateSnapshot), so a
    // record reads them in one piece; made at the first record after the
    // upgrade from the rows above.
    "CREATE TABLE snapshots(root INTEGER PRIMARY KEY, run INTEGER NOT NULL, data BLOB NOT NULL);",
};
static_assert(std::size(kUpgrades) == HistoryDatabase::kSchemaVersion);

std::int64_t SingleInt(sqlite3* db, const char* sql, std::string_view file) {
    Statement s(db, sql, file);
    return s.Step() ? s.Int(0) : 0;
}

std::int64_t AsInt(std::uint64_t v) {
    return v > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(v);
}

RememberedRun RunFrom(const Statement& s, std::string_view root) {
    // Columns as kRunColumns lists them.
    RememberedRun r;
    r.id = s.Int(0);
    r.facts.root = root;
    r.facts.started = s.Int(1);
    r.facts.ended = s.Int(2);
    r.facts.measure = s.Int(3) == 1 ? Measure::kAllocated : Measure::kLength;
    r.facts.countLinksOnce = s.Int(4) != 0;
    r.facts.exclusions = s.Blob(5);
    r.facts.total = static_cast<std::uint64_t>(s.Int(6));
    r.facts.files = static_cast<std::uint64_t>(s.Int(7));
    r.facts.directories = static_cast<std::uint64_t>(s.Int(8));
    r.facts.unreadDirectories = static_cast<std::uint64_t>(s.Int(9));
    r.facts.unreadEntries = static_cast<std::uint64_t>(s.Int(10));
    return r;
}

// Runs are few and paths many: every join below names its outer table with
// CROSS JOIN, so the planner never walks the million paths to find a run.
constexpr const char* kRunColumns =
    "r.id, r.started, r.ended, r.measure, r.links_once, r.exclusions, r.total, r.files,"
    " r.directories, r.unread_directories, r.unread_entries, p.name";

// Makes the directory that holds the default file, and those above it.
void MakeParents(const std::string& file) {
    for (std::size_t cut = file.find('/', 1); cut != std::string::npos;
         cut = file.find('/', cut + 1)) {
        const std::string dir = file.substr(0, cut);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            throw HistoryError(VisibleControlCharacters(dir) + ": " + std::strerror(errno));
    }
}

}  // namespace

std::string HistoryDatabase::DefaultPath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        base = JoinPath(home, ".local/share");
    } else {
        base = ".local/share";
    }
    return JoinPath(JoinPath(base, "tolvane"), "history.sqlite");
}

bool HistoryDatabase::Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

void HistoryDatabase::SetRecordHook(std::function<void(std::string_view)> hook) {
    RecordHook() = std::move(hook);
}

HistoryDatabase::HistoryDatabase(const std::string& path, bool create, int busyMilliseconds)
    : path_(path) {
    if (!Exists(path)) {
        if (!create) {
            throw HistoryError(VisibleControlCharacters(path) +
                               ": no history there yet (tolvane-scan --record ROOT starts one)");
        }
        if (path == DefaultPath()) MakeParents(path);
    }
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    try {
        if (rc != SQLITE_OK) ThrowSqlite(db_, rc, path_);
        sqlite3_busy_timeout(db_, busyMilliseconds);
        // Whose file it is, read before anything is written to it: a file
        // refused stays byte for byte as it was.
        // Read in one transaction: another recorder making the file at the
        // same moment must be seen before or after its upgrade, never half
        // way (an owner mark not yet set beside its tables read as another
        // program's file).
        Execute(db_, "BEGIN", path_);
        std::int64_t app = 0, version = 0, tables = 0;
        try {
            app = SingleInt(db_, "PRAGMA application_id", path_);
            version = SingleInt(db_, "PRAGMA user_version", path_);
            tables = SingleInt(db_, "SELECT count(*) FROM sqlite_master", path_);
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        Execute(db_, "COMMIT", path_);
        if (app != kApplicationId && !(app == 0 && version == 0 && tables == 0)) {
            throw HistoryError(VisibleControlCharacters(path_) +
                               ": not a history database (another program's file)");
        }
        if (version > kSchemaVersion) {
            throw HistoryError(VisibleControlCharacters(path_) +
                               ": written by a newer Tolvane (history version " +
                               std::to_string(version) + "; this one reads up to " +
                               std::to_string(kSchemaVersion) + "): left as it is");
        }
        // Readers go on while a recorder writes; each commit reaches the disk.
        // A million directories' rows fit in the cache a record works in.
        // Switching the journal to WAL reads the file, then needs it alone:
        // when another recorder does the same at that moment SQLite answers
        // "busy" at once instead of waiting (the wait could deadlock), so it
        // is tried again until the busy timeout has passed.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(busyMilliseconds);
        for (;;) {
            try {
                Execute(db_,
                        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                        "PRAGMA cache_size=-131072; PRAGMA temp_store=MEMORY",
                        path_);
                break;
            } catch (const HistoryError&) {
                if ((sqlite3_errcode(db_) & 0xff) != SQLITE_BUSY ||
                    std::chrono::steady_clock::now() >= deadline)
                    throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        if (version < kSchemaVersion) Upgrade(static_cast<int>(version));
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

HistoryDatabase::~HistoryDatabase() { sqlite3_close(db_); }

void HistoryDatabase::Upgrade(int) {
    Execute(db_, "BEGIN IMMEDIATE", path_);
    try {
        // Another program may have upgraded it while this one waited.
        const std::int64_t app = SingleInt(db_, "PRAGMA application_id", path_);
        const std::int64_t version = SingleInt(db_, "PRAGMA user_version", path_);
        if (app != 0 && app != kApplicationId)
            throw HistoryError(VisibleControlCharacters(path_) + ": not a history database");
        for (std::int64_t v = version; v < kSchemaVersion; ++v) Execute(db_, kUpgrades[v], path_);
        Execute(db_,
                ("PRAGMA application_id=" + std::to_string(kApplicationId) +
                 "; PRAGMA user_version=" + std::to_string(kSchemaVersion))
                    .c_str(),
                path_);
        Execute(db_, "COMMIT", path_);
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::optional<std::int64_t> HistoryDatabase::RootId(std::string_view root) const {
    Statement s(db_, "SELECT id FROM paths WHERE parent IS NULL AND name=?", path_);
    s.BindBlob(1, root);
    if (s.Step()) return s.Int(0);
    return std::nullopt;
}

std::int64_t HistoryDatabase::LastRun(std::int64_t root) const {
    Statement s(db_, "SELECT coalesce(max(id), 0) FROM runs WHERE root=?", path_);
    s.Bind(1, root);
    return s.Step() ? s.Int(0) : 0;
}

void HistoryDatabase::LoadPrevious(PreviousState& p) const {
    p.lastRun = LastRun(p.root);
    p.snapshot.entries.clear();
    if (p.lastRun == 0) return;
    Statement s(db_, "SELECT run, data FROM snapshots WHERE root=?", path_);
    s.Bind(1, p.root);
    if (s.Step() && s.Int(0) == p.lastRun) {
        if (auto snapshot = StateSnapshot::Decode(s.Blob(1));
            snapshot && !snapshot->entries.empty() && snapshot->entries[0].id == p.root) {
            p.snapshot = std::move(*snapshot);
            return;
        }
    }
    p.snapshot = SnapshotFromStates(p.root);
}

StateSnapshot HistoryDatabase::SnapshotFromStates(std::int64_t root) const {
    struct Row {
        std::int64_t id, parent;
        std::uint64_t nameHash;
        std::int64_t total, files, newest;
        bool present;
    };
    std::vector<Row> rows;
    Statement s(db_,
                "SELECT s.path, p.parent, p.name, s.total, s.files, s.newest FROM states s"
                " CROSS JOIN paths p ON p.id = s.path WHERE s.root=? ORDER BY s.path, s.run",
                path_);
    s.Bind(1, root);
    while (s.Step()) {
        const std::int64_t id = s.Int(0);
        if (rows.empty() || rows.back().id != id)
            rows.push_back({id, s.IsNull(1) ? 0 : s.Int(1), NameHash(s.Blob(2)), 0, 0, 0, false});
        Row& r = rows.back();
        r.present = !s.IsNull(3);
        r.total = s.Int(3);
        r.files = s.Int(4);
        r.newest = s.IsNull(5) ? kUnknownTime : s.Int(5);
    }
    // A parent's id is below its children's: one pass in id order tells
    // which are there under a directory that is there.
    auto indexOf = [&](std::int64_t id) -> std::optional<std::size_t> {
        const auto at = std::lower_bound(rows.begin(), rows.end(), id,
                                         [](const Row& r, std::int64_t v) { return r.id < v; });
        if (at == rows.end() || at->id != id) return std::nullopt;
        return static_cast<std::size_t>(at - rows.begin());
    };
    const std::optional<std::size_t> top = indexOf(root);
    StateSnapshot snapshot;
    if (!top || !rows[*top].present) return snapshot;
    std::vector<std::uint32_t> parentOf(rows.size(), UINT32_MAX);
    std::vector<std::uint32_t> childCount(rows.size() + 1, 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == *top || !rows[i].present) continue;
        const auto parent = indexOf(rows[i].parent);
        if (!parent || !rows[*parent].present ||
            (*parent != *top && parentOf[*parent] == UINT32_MAX))
            continue;
        parentOf[i] = static_cast<std::uint32_t>(*parent);
        ++childCount[*parent + 1];
    }
    for (std::size_t i = 1; i <= rows.size(); ++i) childCount[i] += childCount[i - 1];
    std::vector<std::uint32_t> kids(childCount.back());
    {
        std::vector<std::uint32_t> fill(childCount.begin(), childCount.end() - 1);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (parentOf[i] != UINT32_MAX)
                kids[fill[parentOf[i]]++] = static_cast<std::uint32_t>(i);
    }
    // Breadth first from the root, each one's children by name hash.
    std::vector<std::uint32_t> order{static_cast<std::uint32_t>(*top)};
    for (std::size_t q = 0; q < order.size(); ++q) {
        const Row& r = rows[order[q]];
        const auto from = kids.begin() + childCount[order[q]];
        const auto to = kids.begin() + childCount[order[q] + 1];
        std::sort(from, to, [&](std::uint32_t a, std::uint32_t b) {
            return rows[a].nameHash < rows[b].nameHash;
        });
        snapshot.entries.push_back({r.nameHash, r.id, r.total, r.files, r.newest,
                                    static_cast<std::uint32_t>(order.size()),
                                    static_cast<std::uint32_t>(to - from)});
        order.insert(order.end(), from, to);
    }
    return snapshot;
}

std::unique_ptr<PreviousState> HistoryDatabase::ReadPrevious(std::string_view root) const {
    auto p = std::make_unique<PreviousState>();
    // One snapshot: the last run and the states agree.
    Execute(db_, "BEGIN", path_);
    try {
        if (const auto id = RootId(root)) {
            p->root = *id;
            LoadPrevious(*p);
        }
        Execute(db_, "COMMIT", path_);
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return p;
}

std::int64_t HistoryDatabase::Record(const RunFacts& facts, const DirectoryTree& tree,
                                     PreviousState* previous) {
    Execute(db_, "BEGIN IMMEDIATE", path_);
    try {
        Point("begun");
        Statement addPath(db_, "INSERT INTO paths(parent, name) VALUES(?, ?)", path_);
        std::int64_t root = 0;
        bool rootIsNew = false;
        if (auto id = RootId(facts.root)) {
            root = *id;
        } else {
            addPath.BindNull(1).BindBlob(2, facts.root).Run();
            root = sqlite3_last_insert_rowid(db_);
            rootIsNew = true;
        }
        const std::int64_t lastRun = LastRun(root);
        // Every directory the runs before left, as the last of them saw it:
        // read during the walk when nothing was recorded since.
        PreviousState fresh;
        PreviousState* p = previous;
        if (!p || p->root != root || p->lastRun != lastRun) {
            fresh.root = root;
            LoadPrevious(fresh);
            p = &fresh;
        }
        Statement addRun(db_,
                         "INSERT INTO runs(root, started, ended, measure, links_once, exclusions,"
                         " total, files, directories, unread_directories, unread_entries)"
                         " VALUES(?,?,?,?,?,?,?,?,?,?,?)",
                         path_);
        addRun.Bind(1, root)
            .Bind(2, facts.started)
            .Bind(3, facts.ended)
            .Bind(4, facts.measure == Measure::kAllocated ? 1 : 0)
            .Bind(5, facts.countLinksOnce ? 1 : 0)
            .BindBlob(6, facts.exclusions)
            .Bind(7, AsInt(facts.total))
            .Bind(8, AsInt(facts.files))
            .Bind(9, AsInt(facts.directories))
            .Bind(10, AsInt(facts.unreadDirectories))
            .Bind(11, AsInt(facts.unreadEntries))
            .Run();
        const std::int64_t run = sqlite3_last_insert_rowid(db_);

        const std::vector<StateSnapshot::Entry>& old = p->snapshot.entries;

        // Each directory's children, ordered by name hash as a snapshot
        // keeps them, so the two are walked side by side.
        const std::size_t n = tree.Size();
        std::vector<std::uint64_t> hash(n);
        std::vector<std::uint32_t> childAt(n + 1, 0);
        for (NodeId node = 0; node < n; ++node) {
            if (tree.IsDetached(node) || tree.Parent(node) == kNoNode) continue;
            hash[node] = NameHash(tree.Name(node));
            ++childAt[tree.Parent(node) + 1];
        }
        for (std::size_t i = 1; i <= n; ++i) childAt[i] += childAt[i - 1];
        std::vector<NodeId> kids(childAt[n]);
        {
            std::vector<std::uint32_t> fill(childAt.begin(), childAt.end() - 1);
            for (NodeId node = 0; node < n; ++node)
                if (!tree.IsDetached(node) && tree.Parent(node) != kNoNode)
                    kids[fill[tree.Parent(node)]++] = node;
        }

        Statement addState(db_,
                           "INSERT INTO states(root, path, run, total, files, newest)"
                           " VALUES(?,?,?,?,?,?)",
                           path_);
        Statement findPath(db_, "SELECT id FROM paths WHERE parent=? AND name=?", path_);
        Statement siblings(db_, "SELECT id, name FROM paths WHERE parent=?", path_);
        bool firstNew = true;
        // A directory not in the snapshot may have been there before it
        // went: it keeps its path. Under a directory added now nothing can
        // be known, and a directory many newcomers are added to is read
        // once rather than searched for each.
        auto pathOf = [&](std::int64_t parentId, bool parentIsNew,
                          const std::unordered_map<std::string, std::int64_t>* known,
                          std::string_view name) -> std::pair<std::int64_t, bool> {
            if (!parentIsNew) {
                if (known) {
                    if (auto it = known->find(std::string(name)); it != known->end())
                        return {it->second, false};
                } else {
                    findPath.Bind(1, parentId).BindBlob(2, name);
                    const bool found = findPath.Step();
                    const std::int64_t id = found ? findPath.Int(0) : 0;
                    findPath.Reset();
                    if (found) return {id, false};
                }
            }
            addPath.Bind(1, parentId).BindBlob(2, name).Run();
            if (firstNew) Point("paths");
            firstNew = false;
            return {sqlite3_last_insert_rowid(db_), true};
        };

        // Breadth first: new paths get ids in that order, so the index by
        // parent only ever grows at its end. Per place in `order`: the
        // snapshot's entry (-1: none), the path id, whether it is new.
        struct Visit {
            NodeId node;
            std::int64_t entry;
            std::int64_t id;
            bool isNew;
        };
        std::vector<Visit> order;
        order.reserve(n);
        if (!tree.Empty())
            order.push_back(
                {tree.Root(), !old.empty() && old[0].id == root ? 0 : -1, root, rootIsNew});
        std::vector<std::uint32_t> gone;  // snapshot entries not met again
        StateSnapshot next;
        next.entries.reserve(n);
        for (std::size_t q = 0; q < order.size(); ++q) {
            if (q == order.size() / 2 && q > 0) Point("states");
            const Visit v = order[q];
            const auto total = AsInt(tree.Shown(v.node));
            const auto files = AsInt(tree.Files(v.node));
            const FileTime newest = tree.Newest(v.node);
            const StateSnapshot::Entry* was =
                v.entry >= 0 ? &old[static_cast<std::size_t>(v.entry)] : nullptr;
            if (!was || was->total != total || was->files != files || was->newest != newest) {
                addState.Bind(1, root).Bind(2, v.id).Bind(3, run).Bind(4, total).Bind(5, files);
                if (newest == kUnknownTime)
                    addState.BindNull(6);
                else
                    addState.Bind(6, newest);
                addState.Run();
            }
            const auto from = kids.begin() + childAt[v.node];
            const auto to = kids.begin() + childAt[v.node + 1];
            std::sort(from, to, [&](NodeId a, NodeId b) {
                return hash[a] != hash[b] ? hash[a] < hash[b] : tree.Name(a) < tree.Name(b);
            });
            next.entries.push_back({v.node == tree.Root() ? NameHash(facts.root) : hash[v.node],
                                    v.id, total, files, newest,
                                    static_cast<std::uint32_t>(order.size()),
                                    static_cast<std::uint32_t>(to - from)});
            // Side by side with the snapshot's children: matched, new, gone.
            std::uint32_t j = was ? was->first : 0;
            const std::uint32_t jEnd = was ? was->first + was->count : 0;
            const std::size_t firstChild = order.size();
            std::size_t newcomers = 0;
            for (auto it = from; it != to; ++it) {
                while (j < jEnd && old[j].nameHash < hash[*it]) gone.push_back(j++);
                if (j < jEnd && old[j].nameHash == hash[*it]) {
                    order.push_back({*it, j, old[j].id, false});
                    ++j;
                } else {
                    order.push_back({*it, -1, 0, true});
                    ++newcomers;
                }
            }
            while (j < jEnd) gone.push_back(j++);
            if (newcomers == 0) continue;
            std::unordered_map<std::string, std::int64_t> known;
            const bool readAll = !v.isNew && newcomers > 8;
            if (readAll) {
                siblings.Bind(1, v.id);
                while (siblings.Step()) {
                    known.emplace(std::string(siblings.Blob(1)), siblings.Int(0));
                }
                siblings.Reset();
            }
            for (std::size_t k = firstChild; k < order.size(); ++k) {
                if (order[k].entry >= 0) continue;
                const auto [id, added] =
                    pathOf(v.id, v.isNew, readAll ? &known : nullptr, tree.Name(order[k].node));
                order[k].id = id;
                order[k].isNew = added;
            }
        }
        Point("gone");
        // A directory gone takes everything the snapshot had below it.
        while (!gone.empty()) {
            const StateSnapshot::Entry& e = old[gone.back()];
            gone.pop_back();
            addState.Bind(1, root).Bind(2, e.id).Bind(3, run).BindNull(4).BindNull(5).BindNull(6);
            addState.Run();
            for (std::uint32_t c = 0; c < e.count; ++c) gone.push_back(e.first + c);
        }
        const std::string data = next.Encode();
        Statement keepSnapshot(
            db_, "INSERT OR REPLACE INTO snapshots(root, run, data) VALUES(?,?,?)", path_);
        keepSnapshot.Bind(1, root).Bind(2, run).BindBlob(3, data).Run();
        Point("commit");
        Execute(db_, "COMMIT", path_);
        return run;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<RememberedRun> HistoryDatabase::Runs(std::optional<std::string_view> root) const {
    std::string sql =
        std::string("SELECT ") + kRunColumns + " FROM runs r CROSS JOIN paths p ON p.id = r.root";
    if (root) sql += " WHERE p.parent IS NULL AND p.name=?";
    sql += " ORDER BY r.started DESC, r.id DESC";
    Statement s(db_, sql, path_);
    if (root) s.BindBlob(1, *root);
    std::vector<RememberedRun> runs;
    while (s.Step()) runs.push_back(RunFrom(s, s.Blob(11)));
    return runs;
}

std::optional<RememberedRun> HistoryDatabase::RunAtOrBefore(std::string_view root,
                                                            std::int64_t limit) const {
    Statement s(db_,
                std::string("SELECT ") + kRunColumns +
                    " FROM runs r CROSS JOIN paths p ON p.id = r.root WHERE p.parent IS NULL AND"
                    " p.name=? AND r.started<=? ORDER BY r.started DESC, r.id DESC LIMIT 1",
                path_);
    s.BindBlob(1, root).Bind(2, limit);
    if (s.Step()) return RunFrom(s, s.Blob(11));
    return std::nullopt;
}

DataFile HistoryDatabase::ReadRun(std::int64_t run, SizeUnit unit) const {
    Statement r(db_, "SELECT root FROM runs WHERE id=?", path_);
    r.Bind(1, run);
    if (!r.Step()) throw HistoryError(VisibleControlCharacters(path_) + ": no such run");
    const std::int64_t root = r.Int(0);
    Statement s(db_,
                "SELECT s.path, p.parent, p.name, s.total FROM states s CROSS JOIN paths p"
                " ON p.id = s.path WHERE s.root=? AND s.run<=? ORDER BY s.path, s.run",
                path_);
    s.Bind(1, root).Bind(2, run);
    // Rows come by path, oldest first: a path's last row is its state then.
    // Parents are kept before their children, so each path is its parent's
    // and its name.
    DataFile data;
    std::vector<std::int64_t> ids;  // of the records, ascending
    std::string path;
    std::int64_t id = -1, parent = 0;
    std::optional<std::int64_t> total;
    std::string name;
    auto flush = [&] {
        if (id < 0 || !total) return;
        if (parent == 0) {
            path = name;
        } else {
            const auto at = std::lower_bound(ids.begin(), ids.end(), parent);
            if (at == ids.end() || *at != parent) return;  // below a gone directory
            path.assign(data.Path(static_cast<std::size_t>(at - ids.begin())));
            AppendChild(path, name);
        }
        ids.push_back(id);
        data.Add(path, RoundedQuotient(Ratio{static_cast<std::uint64_t>(*total), unit.divisor}));
    };
    while (s.Step()) {
        if (s.Int(0) != id) {
            flush();
            id = s.Int(0);
            parent = s.IsNull(1) ? 0 : s.Int(1);
            name.assign(s.Blob(2));
        }
        total = s.IsNull(3) ? std::nullopt : std::optional<std::int64_t>(s.Int(3));
    }
    flush();
    data.Index();
    return data;
}

ChangeReport HistoryDatabase::CompareRuns(std::int64_t now, std::int64_t then, SizeUnit unit,
                                          std::size_t top) const {
    Statement r(db_, "SELECT root FROM runs WHERE id=?", path_);
    std::int64_t root = 0;
    for (const std::int64_t run : {now, then}) {
        r.Bind(1, run);
        if (!r.Step()) throw HistoryError(VisibleControlCharacters(path_) + ": no such run");
        if (root != 0 && r.Int(0) != root)
            throw HistoryError(VisibleControlCharacters(path_) + ": runs of two roots");
        root = r.Int(0);
        r.Reset();
    }
    Statement s(db_,
                "SELECT s.path, p.parent, p.name, s.run, s.total FROM states s CROSS JOIN paths p"
                " ON p.id = s.path WHERE s.root=? AND s.run<=? ORDER BY s.path, s.run",
                path_);
    s.Bind(1, root).Bind(2, std::max(now, then));
    // Rows come by path, oldest first, parents before their children: each
    // path's state at either run is its last row up to that run, and it is
    // there when its parent is there too.
    struct Known {
        std::int64_t id;
        std::size_t pathAt;
        std::uint32_t pathLength;
        bool inNow, inThen;
    };
    std::vector<Known> known;
    std::string paths;
    std::vector<MatchedDirectory> rows;
    std::vector<std::size_t> rowPath;  // each row's place in `known`
    std::int64_t id = -1, parent = 0;
    std::optional<std::int64_t> atNow, atThen;
    std::string name, scratch;
    auto flush = [&] {
        if (id < 0 || (!atNow && !atThen)) return;
        bool inNow = atNow.has_value(), inThen = atThen.has_value();
        const std::size_t at = paths.size();
        if (parent == 0) {
            paths += name;
        } else {
            const auto up =
                std::lower_bound(known.begin(), known.end(), parent,
                                 [](const Known& k, std::int64_t v) { return k.id < v; });
            if (up == known.end() || up->id != parent) return;  // below a gone directory
            inNow = inNow && up->inNow;
            inThen = inThen && up->inThen;
            if (!inNow && !inThen) return;
            scratch.assign(paths, up->pathAt, up->pathLength);
            AppendChild(scratch, name);
            paths += scratch;
        }
        known.push_back({id, at, static_cast<std::uint32_t>(paths.size() - at), inNow, inThen});
        auto value = [&](const std::optional<std::int64_t>& v, bool in) {
            return in ? std::optional<std::uint64_t>(
                            RoundedQuotient(Ratio{static_cast<std::uint64_t>(*v), unit.divisor}))
                      : std::nullopt;
        };
        rows.push_back({{}, value(atNow, inNow), value(atThen, inThen)});
        rowPath.push_back(known.size() - 1);
    };
    while (s.Step()) {
        if (s.Int(0) != id) {
            flush();
            id = s.Int(0);
            parent = s.IsNull(1) ? 0 : s.Int(1);
            name.assign(s.Blob(2));
            atNow.reset();
            atThen.reset();
        }
        const std::int64_t run = s.Int(3);
        const std::optional<std::int64_t> total =
            s.IsNull(4) ? std::nullopt : std::optional<std::int64_t>(s.Int(4));
        if (run <= now) atNow = total;
        if (run <= then) atThen = total;
    }
    flush();
    const std::string_view all(paths);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Known& k = known[rowPath[i]];
        rows[i].path = all.substr(k.pathAt, k.pathLength);
    }
    return CompareMatched(rows, top);
}

std::vector<HistoryDatabase::TrendPoint> HistoryDatabase::Trend(std::string_view path) const {
    // The closest root that holds the path: the longest that leads to it.
    std::int64_t root = 0;
    std::string rootPath;
    {
        Statement s(db_,
                    "SELECT DISTINCT p.id, p.name FROM runs r CROSS JOIN paths p ON p.id = r.root",
                    path_);
        while (s.Step()) {
            const std::string_view name = s.Blob(1);
            const bool holds =
                path == name || (path.size() > name.size() && path.substr(0, name.size()) == name &&
                                 (name.back() == kSeparator || path[name.size()] == kSeparator));
            if (holds && (root == 0 || name.size() > rootPath.size())) {
                root = s.Int(0);
                rootPath = name;
            }
        }
    }
    std::vector<TrendPoint> points;
    if (root == 0) return points;
    // Down from the root one name at a time.
    std::optional<std::int64_t> id = root;
    std::string_view rest = path.substr(rootPath.size());
    Statement child(db_, "SELECT id FROM paths WHERE parent=? AND name=?", path_);
    while (id && !rest.empty()) {
        while (!rest.empty() && rest.front() == kSeparator) rest.remove_prefix(1);
        if (rest.empty()) break;
        const std::size_t cut = rest.find(kSeparator);
        const std::string_view name = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut);
        child.Bind(1, *id).BindBlob(2, name);
        id = child.Step() ? std::optional<std::int64_t>(child.Int(0)) : std::nullopt;
        child.Reset();
    }
    std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> states;
    if (id) {
        Statement s(db_, "SELECT run, total FROM states WHERE root=? AND path=? ORDER BY run",
                    path_);
        s.Bind(1, root).Bind(2, *id);
        while (s.Step())
            states.emplace_back(s.Int(0),
                                s.IsNull(1) ? std::nullopt : std::optional<std::int64_t>(s.Int(1)));
    }
    Statement s(db_,
                std::string("SELECT ") + kRunColumns +
                    " FROM runs r CROSS JOIN paths p ON p.id = r.root WHERE r.root=? ORDER BY r.id",
                path_);
    s.Bind(1, root);
    std::size_t next = 0;
    std::optional<std::int64_t> now;
    while (s.Step()) {
        TrendPoint point{RunFrom(s, rootPath), 0, false};
        while (next < states.size() && states[next].first <= point.run.id)
            now = states[next++].second;
        if (now) {
            point.total = static_cast<std::uint64_t>(*now);
            point.present = true;
        }
        points.push_back(std::move(point));
    }
    std::stable_sort(points.begin(), points.end(), [](const TrendPoint& a, const TrendPoint& b) {
        return a.run.facts.started < b.run.facts.started;
    });
    return points;
}

void HistoryDatabase::FoldRoot(std::int64_t root, std::int64_t firstKept) {
    if (firstKept == 0) {
        Statement s(db_, "DELETE FROM states WHERE root=?", path_);
        s.Bind(1, root).Run();
        return;
    }
    // The first run kept must hold every directory's state itself: each
    // directory's last row before it moves to it, unless it has its own.
    const char* steps[] = {
        "DELETE FROM fold",
        "INSERT INTO fold SELECT path, max(run) FROM states WHERE root=?1 AND run<?2 GROUP BY path",
        "DELETE FROM fold WHERE path IN (SELECT path FROM states WHERE root=?1 AND run=?2)",
        "UPDATE states SET run=?2 WHERE root=?1 AND run<?2 AND (path, run) IN fold",
        "DELETE FROM states WHERE root=?1 AND run<?2",
        // Gone before the first run kept: nothing left to say of it.
        "DELETE FROM states WHERE root=?1 AND run=?2 AND total IS NULL",
    };
    for (const char* sql : steps) {
        Statement s(db_, sql, path_);
        if (std::strstr(sql, "?1")) s.Bind(1, root).Bind(2, firstKept);
        s.Run();
    }
}

std::size_t HistoryDatabase::ForgetBefore(std::int64_t limit) {
    std::size_t forgotten = 0;
    Execute(db_, "BEGIN IMMEDIATE", path_);
    try {
        Execute(db_, "CREATE TEMP TABLE IF NOT EXISTS fold(path INTEGER PRIMARY KEY, run INTEGER)",
                path_);
        std::vector<std::int64_t> roots;
        {
            Statement s(db_, "SELECT DISTINCT root FROM runs", path_);
            while (s.Step()) roots.push_back(s.Int(0));
        }
        for (const std::int64_t root : roots) {
            Statement first(db_, "SELECT min(id) FROM runs WHERE root=? AND started>=?", path_);
            first.Bind(1, root).Bind(2, limit);
            first.Step();
            const std::int64_t kept = first.IsNull(0) ? 0 : first.Int(0);
            Statement count(db_, "SELECT count(*) FROM runs WHERE root=?1 AND (?2=0 OR id<?2)",
                            path_);
            count.Bind(1, root).Bind(2, kept);
            count.Step();
            if (count.Int(0) == 0) continue;
            forgotten += static_cast<std::size_t>(count.Int(0));
            FoldRoot(root, kept);
            Statement drop(db_, "DELETE FROM runs WHERE root=?1 AND (?2=0 OR id<?2)", path_);
            drop.Bind(1, root).Bind(2, kept).Run();
        }
        Execute(db_, "DELETE FROM snapshots WHERE root NOT IN (SELECT root FROM runs)", path_);
        Execute(db_,
                "DELETE FROM paths WHERE id NOT IN (SELECT path FROM states)"
                " AND id NOT IN (SELECT root FROM runs)",
                path_);
        Execute(db_, "COMMIT", path_);
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (forgotten > 0) {
        Execute(db_, "VACUUM", path_);
        Execute(db_, "PRAGMA wal_checkpoint(TRUNCATE)", path_);
    }
    return forgotten;
}

std::string HistoryDatabase::IntegrityCheck() const {
    Statement s(db_, "PRAGMA integrity_check", path_);
    std::string out;
    while (s.Step()) {
        if (!out.empty()) out += '\n';
        out += s.Blob(0);
    }
    return out;
}

std::uint64_t HistoryDatabase::FileBytes() const {
    std::uint64_t bytes = 0;
    for (const std::string& f : {path_, path_ + "-wal"}) {
        struct stat st {};
        if (stat(f.c_str(), &st) == 0) bytes += static_cast<std::uint64_t>(st.st_size);
    }
    return bytes;
}

}  // namespace tolvane
