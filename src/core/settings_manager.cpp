/*
 * Holds the default tables and lookups behind the settings and moves the values between memory,
 * the JSON settings file and the credential store. Loading parses the file and applies it over the
 * defaults already in the fields; a password the file did not supply is then read from the store,
 * at creation or on request. A save goes the other way: changed passwords go to the store first,
 * then everything else is written to the file as one text. _stored remembers what the store is
 * known to hold, and _memory_only, once set, ends the use of the store. The setters and resets
 * change their fields and finish with a save.
 */
#include "core/settings_manager.h"

#include "core/console.h"
#include "core/data_paths.h"
#include "core/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace korvane {

using json = nlohmann::ordered_json;

// ---------------------------------------------------------------- default tables

const FaceColorMap& SettingsValues::DEFAULT_COLORS() {
    // Built on the first call, which C++ makes thread-safe, so the field initialisers of a
    // SettingsValues can use it on whatever thread and however early they run. The other tables
    // work the same way. A field initialised from a table gets its own copy, so editing the field
    // never alters the default that a reset restores.
    static const FaceColorMap t = {{"U", "#FFFFFF"}, {"L", "#FFA500"}, {"F", "#00FF00"},
                               {"R", "#FF0000"}, {"B", "#0000FF"}, {"D", "#FFFF00"}};
    return t;
}

const PuzzleColorMap& SettingsValues::DEFAULT_PUZZLE_COLORS() {
    // The lambda runs once, on the first call. Cube and Skewb start from the same six colours but
    // hold separate copies. The Pyraminx has only F, L, R and D, so with this map set_puzzle_color
    // ignores a U or B given for it.
    static const PuzzleColorMap t = [] {
        const FaceColorMap cube = {{"U", "#FFFFFF"}, {"D", "#FFFF00"}, {"F", "#00FF00"},
                               {"B", "#0000FF"}, {"L", "#FFA500"}, {"R", "#FF0000"}};
        PuzzleColorMap m;
        m.insert_or_assign("cube", cube);
        m.insert_or_assign("square1", FaceColorMap{{"U", "#FFFFFF"}, {"D", "#FFFF00"}, {"F", "#FFA500"},
                                               {"B", "#FF0000"}, {"L", "#0000FF"}, {"R", "#00DD00"}});
        m.insert_or_assign("skewb", cube);
        m.insert_or_assign("pyraminx",
                           FaceColorMap{{"F", "#00FF00"}, {"L", "#FF0000"}, {"R", "#0000FF"}, {"D", "#FFFF00"}});
        return m;
    }();
    return t;
}

const PuzzleNumberMap& SettingsValues::DEFAULT_PUZZLE_MOVE_SPEEDS() {
    static const PuzzleNumberMap t = {{"cube", 0.08}, {"square1", 0.08}, {"skewb", 0.08}, {"pyraminx", 0.08}};
    return t;
}

const PuzzleNumberMap& SettingsValues::DEFAULT_PUZZLE_PIECE_GAPS() {
    static const PuzzleNumberMap t = {{"cube", 0.0}, {"square1", 0.0}, {"skewb", 0.0}, {"pyraminx", 0.0}};
    return t;
}

// Serves twice: as the initial key_map, which is the fallback for a cube size without a map of its
// own, and as the size 3 entry of DEFAULT_KEY_MAPS_BY_SIZE.
const KeyMap& SettingsValues::DEFAULT_KEY_MAP() {
    static const KeyMap t = {
        {"I", "R"},  {"K", "R'"}, {"J", "U"},  {"F", "U'"}, {"H", "F"},  {"G", "F'"},
        {"D", "L"},  {"E", "L'"}, {"S", "D"},  {"L", "D'"}, {"W", "B"},  {"O", "B'"},
        {"P", "z"},  {"Q", "z'"}, {"N", "x'"}, {"T", "x"},  {"Y", "f"},  {";", "y"},
        {"A", "y'"}, {"B", "f'"}, {"X", "M"},  {".", "M'"}};
    return t;
}

namespace {
// The face turns that every NxNxN map of size 3 and up shares (keys I to O).
KeyMap nxn_face_turns() {
    return {{"I", "R"}, {"K", "R'"}, {"J", "U"}, {"F", "U'"}, {"H", "F"}, {"G", "F'"},
            {"D", "L"}, {"E", "L'"}, {"S", "D"}, {"L", "D'"}, {"W", "B"}, {"O", "B'"}};
}

// Takes base by value and returns the extended copy. An entry of more replaces a base entry with
// the same key; the sets used below do not overlap, so size 4 ends up with 12 + 6 = 18 keys.
KeyMap with(KeyMap base, std::initializer_list<std::pair<std::string, std::string>> more) {
    for (const auto& [key, move] : more) base.insert_or_assign(key, move);
    return base;
}
}  // namespace

const KeyMapsBySize& SettingsValues::DEFAULT_KEY_MAPS_BY_SIZE() {
    static const KeyMapsBySize t = [] {
        KeyMapsBySize m;
        // Size 2 gets only the R, U and F turns and their inverses, six keys in all.
        m.insert_or_assign(2, KeyMap{{"I", "R"}, {"K", "R'"}, {"J", "U"}, {"F", "U'"}, {"H", "F"}, {"G", "F'"}});
        m.insert_or_assign(3, DEFAULT_KEY_MAP());
        m.insert_or_assign(4, with(nxn_face_turns(), {{"T", "Uw"}, {"Y", "Rw"}, {";", "Rw'"},
                                                      {"U", "r"}, {"M", "l"}, {"R", "Uw'"}}));
        // The same key can mean another move than at size 4: Y is Rw there but 3Rw here, and U is
        // r there but Rw here.
        m.insert_or_assign(5, with(nxn_face_turns(), {{"T", "Uw"}, {"Y", "3Rw"}, {";", "3Rw'"},
                                                      {"U", "Rw"}, {"M", "Lw"}, {"R", "Uw'"}}));
        // Sizes 6 and 7 share these 16 keys; unlike sizes 4 and 5, they leave T and R without a
        // move.
        const KeyMap big = with(nxn_face_turns(), {{"Y", "3Rw"}, {";", "3Rw'"}, {"U", "Rw"}, {"M", "Lw"}});
        m.insert_or_assign(6, big);
        m.insert_or_assign(7, big);
        return m;
    }();
    return t;
}

// One table for every cube size, because the lookup of the shifted map takes no size.
const KeyMap& SettingsValues::DEFAULT_SHIFT_KEY_MAP() {
    static const KeyMap t = {{"I", "r"}, {"K", "r'"}, {"J", "u"}, {"F", "u'"}, {"E", "l'"}, {"D", "l"}};
    return t;
}

// Turns are written as (top,bottom): J gives (1,0) and F undoes it with (-1,0). The slash is both
// a key and a move.
const KeyMap& SettingsValues::DEFAULT_SQUARE1_KEY_MAP() {
    static const KeyMap t = {
        {"J", "(1,0)"},  {"F", "(-1,0)"}, {"S", "(0,1)"},  {"L", "(0,-1)"}, {"W", "(0,2)"},
        {"O", "(0,-2)"}, {"P", "z"},      {"Q", "z'"},     {"N", "x'"},     {"T", "x"},
        {";", "y"},      {"A", "y'"},     {"X", "(0,3)"},  {".", "(0,-3)"}, {"U", "(2,0)"},
        {"M", "(3,0)"},  {"R", "(-2,0)"}, {"/", "/"},      {"V", "(-3,0)"}};
    return t;
}

const KeyMap& SettingsValues::DEFAULT_SQUARE1_SHIFT_KEY_MAP() {
    static const KeyMap t = {{"/", "/'"}};
    return t;
}

const KeyMap& SettingsValues::DEFAULT_SKEWB_KEY_MAP() {
    static const KeyMap t = {{"I", "R"},  {"K", "R'"}, {"J", "U"}, {"F", "U'"}, {"H", "B"},
                             {"G", "B'"}, {"D", "L"},  {"E", "L'"}, {"P", "z"}, {"Q", "z'"},
                             {"N", "x'"}, {"T", "x"},  {";", "y"}, {"A", "y'"}};
    return t;
}

const KeyMap& SettingsValues::DEFAULT_SKEWB_SHIFT_KEY_MAP() {
    static const KeyMap t = {{"I", "r"}, {"K", "r'"}, {"J", "f"}, {"F", "f'"},
                             {"E", "l'"}, {"D", "l"}, {"H", "b"}, {"G", "b'"}};
    return t;
}

// Differs from DEFAULT_SKEWB_KEY_MAP only at the keys J and F, which turn F and F' here instead of
// U and U'.
const KeyMap& SettingsValues::DEFAULT_SKEWB_SARAH_KEY_MAP() {
    static const KeyMap t = {{"I", "R"},  {"K", "R'"}, {"J", "F"}, {"F", "F'"}, {"H", "B"},
                             {"G", "B'"}, {"D", "L"},  {"E", "L'"}, {"P", "z"}, {"Q", "z'"},
                             {"N", "x'"}, {"T", "x"},  {";", "y"}, {"A", "y'"}};
    return t;
}

// Both notations share one default table, yet each has its own field copied from it, so editing
// the shifted keys of one leaves the other alone.
const KeyMap& SettingsValues::DEFAULT_SKEWB_SARAH_SHIFT_KEY_MAP() { return DEFAULT_SKEWB_SHIFT_KEY_MAP(); }

// The bracketed moves come in pairs on separate keys: P and / for [r] and its inverse, ; and A for
// [u], Z and Q for [l].
const KeyMap& SettingsValues::DEFAULT_PYRAMINX_KEY_MAP() {
    static const KeyMap t = {{"I", "R"},   {"K", "R'"},   {"J", "U"},    {"F", "U'"},  {"D", "L"},
                             {"E", "L'"},  {"W", "B"},    {"O", "B'"},   {"P", "[r]"}, {"Q", "[l]'"},
                             {";", "[u]"}, {"A", "[u]'"}, {"/", "[r]'"}, {"Z", "[l]"}};
    return t;
}

const KeyMap& SettingsValues::DEFAULT_PYRAMINX_SHIFT_KEY_MAP() {
    static const KeyMap t = {{"I", "r"}, {"K", "r'"}, {"J", "u"}, {"F", "u'"},
                             {"E", "l'"}, {"D", "l"}, {"W", "b"}, {"O", "b'"}};
    return t;
}

const std::vector<std::string>& SettingsValues::DEFAULT_SHIFT_KEYS() {
    static const std::vector<std::string> t = {"SHIFT"};
    return t;
}

// ---------------------------------------------------------------- snapshots

ColorSnapshot::ColorSnapshot() : _colors(std::make_shared<const FaceColorMap>(SettingsValues::DEFAULT_COLORS())) {}

// The map moves into a const object owned by the snapshot, so later edits of the settings do not
// reach it and reading it on another thread needs no lock.
ColorSnapshot::ColorSnapshot(FaceColorMap colors) : _colors(std::make_shared<const FaceColorMap>(std::move(colors))) {}

std::string ColorSnapshot::get_color(const std::string& face) const {
    return _colors->value_or(face, SettingsValues::UNKNOWN_COLOR);
}

// ---------------------------------------------------------------- accessors

std::string SettingsValues::get_color(const std::string& face) const {
    return cube_colors.value_or(face, UNKNOWN_COLOR);
}

// Looks only at the stored map and never at the defaults. If the stored Pyraminx map lacked D,
// this would give "#808080" while get_puzzle_colors would give the default "#FFFF00".
std::string SettingsValues::get_puzzle_color(const std::string& puzzle_type, const std::string& face) const {
    const FaceColorMap* colors = puzzle_colors.get(puzzle_type);
    if (!colors) return UNKNOWN_COLOR;
    return colors->value_or(face, UNKNOWN_COLOR);
}

FaceColorMap SettingsValues::get_puzzle_colors(const std::string& puzzle_type) const {
    FaceColorMap result;
    // The defaults go in first so that the stored colours overwrite them; a face missing from the
    // stored map keeps its default.
    if (const FaceColorMap* defaults = DEFAULT_PUZZLE_COLORS().get(puzzle_type)) result = *defaults;
    if (const FaceColorMap* stored = puzzle_colors.get(puzzle_type))
        for (const auto& [face, color] : *stored) result.insert_or_assign(face, color);
    return result;
}

double SettingsValues::get_puzzle_move_speed(const std::string& puzzle_type) const {
    return puzzle_move_speeds.value_or(puzzle_type, DEFAULT_MOVE_SPEED);
}

// Any skewb_notation_mode other than "sarah" selects skewb_key_map, and cube_size counts only
// after the three named puzzles are ruled out. The reference points into this object: an edit
// through the non-const form changes the setting itself, but reaches the file only with the next
// save_settings().
const KeyMap& SettingsValues::get_key_map_for_puzzle(const std::string& puzzle_type, int cube_size) const {
    if (puzzle_type == "square1") return square1_key_map;
    if (puzzle_type == "skewb") return skewb_notation_mode == "sarah" ? skewb_sarah_key_map : skewb_key_map;
    if (puzzle_type == "pyraminx") return pyraminx_key_map;
    if (const KeyMap* by_size = key_maps_by_size.get(cube_size)) return *by_size;
    return key_map;
}

KeyMap& SettingsValues::get_key_map_for_puzzle(const std::string& puzzle_type, int cube_size) {
    // as_const selects the const overload; without it this method would call itself forever.
    // Casting const away is valid because *this is not const here, so neither is the field
    // referred to.
    return const_cast<KeyMap&>(std::as_const(*this).get_key_map_for_puzzle(puzzle_type, cube_size));
}

const KeyMap& SettingsValues::get_shift_key_map_for_puzzle(const std::string& puzzle_type) const {
    if (puzzle_type == "square1") return square1_shift_key_map;
    if (puzzle_type == "skewb")
        return skewb_notation_mode == "sarah" ? skewb_sarah_shift_key_map : skewb_shift_key_map;
    if (puzzle_type == "pyraminx") return pyraminx_shift_key_map;
    return shift_key_map;
}

KeyMap& SettingsValues::get_shift_key_map_for_puzzle(const std::string& puzzle_type) {
    return const_cast<KeyMap&>(std::as_const(*this).get_shift_key_map_for_puzzle(puzzle_type));
}

// ---------------------------------------------------------------- the manager

namespace {
// The single owner of the process-wide object, shared by instance() and the two test seams. As a
// function-local static it exists as soon as anyone asks for it.
std::unique_ptr<SettingsManager>& instance_slot() {
    static std::unique_ptr<SettingsManager> slot;
    return slot;
}

QString bad_file_path(const QString& settings_file) { return settings_file + QStringLiteral(".bad"); }
}  // namespace

SettingsManager::SettingsManager(QString settings_file, std::shared_ptr<CredentialStore> store,
                                 PasswordRead password_read)
    : _settings_file(std::move(settings_file)),
      _store(store ? std::move(store) : std::make_shared<InMemoryCredentialStore>()) {
    // The base class has set every default before this runs, so a key the file lacks keeps its
    // default. The load also sets _file_password_keys and _file_held_password_key, on which the
    // next steps depend.
    load_settings();
    // This must come before the save below: _store_passwords does nothing until _passwords_read is
    // set, so a save made first would drop the password from the file without offering it to the
    // store.
    if (password_read == PasswordRead::AT_CREATION || _file_held_password_key) read_passwords();
    // A file of an earlier version still holds a password: it moved to the store above
    // (at the save), and the file is written again at once without it.
    if (_file_held_password_key) save_settings();
}

// Destruction saves nothing: a field assigned without a later save_settings() is lost.
SettingsManager::~SettingsManager() = default;

SettingsManager& SettingsManager::instance(PasswordRead password_read) {
    auto& slot = instance_slot();
    // Only the creating call's password_read counts. After a first instance(WHEN_ASKED), a plain
    // instance() does not read the passwords; whoever needs them calls read_passwords().
    if (!slot)
        slot = std::make_unique<SettingsManager>(SETTINGS_FILE(), make_platform_credential_store(), password_read);
    return *slot;
}

SettingsManager& SettingsManager::reset_instance_for_tests(const QString& settings_file,
                                                           std::shared_ptr<CredentialStore> store) {
    auto& slot = instance_slot();
    // The old object is destroyed before the new one is built, so references obtained from an
    // earlier instance() are no longer valid.
    slot.reset();
    slot = std::make_unique<SettingsManager>(settings_file, std::move(store));
    return *slot;
}

void SettingsManager::clear_instance_for_tests() { instance_slot().reset(); }

void SettingsManager::notify_changed() { Q_EMIT settings_changed(); }

QString SettingsManager::SETTINGS_FILE() { return QDir(DATA_DIR()).filePath(QStringLiteral("app_settings.json")); }

// Gives null for any key but these two. The callers dereference the result unchecked because they
// pass only entries of PASSWORD_KEYS, so a key added there needs a branch here too.
std::string* SettingsManager::_password_field(const std::string& key) {
    if (key == "online_password") return &online_password;
    if (key == "online_server_password") return &online_server_password;
    return nullptr;
}

void SettingsManager::load_settings() {
    // Cleared before the first early return, so that a load which finds no usable file never
    // leaves the password state of a previous load behind. The other fields are not reset: on a
    // second load, a key absent from the file keeps its present value.
    _file_password_keys.clear();
    _file_held_password_key = false;
    QFile file(_settings_file);
    if (!file.exists()) return;  // defaults; the first save creates the file
    // A pipe would never end the read, and a folder or device holds no settings.
    if (!QFileInfo(_settings_file).isFile()) {
        console_line(QStringLiteral("Error loading settings: %1 is not a file; every setting starts at its default.")
                         .arg(_settings_file));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        console_line(QStringLiteral("Error loading settings: ") + file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // The view refers to bytes without copying, so bytes must outlive the parse; it is also needed
    // below for the kept copy.
    settings_file::ParseResult parsed = settings_file::parse(std::string_view(bytes.constData(), bytes.size()));
    // Nothing has been applied at this point, so a file that fails to parse leaves every field as
    // it was.
    if (!parsed.object) {
        console_line("Error loading settings: " + parsed.error);
        // Keep the unreadable file for the user before the first save replaces it.
        const QString bad = bad_file_path(_settings_file);
        if (_keep_bad_copy(bad, bytes))
            console_line(QStringLiteral("[Settings] The unreadable settings file was kept as ") +
                         QFileInfo(bad).fileName() + QStringLiteral("; every setting starts at its default."));
        else
            console_line(QStringLiteral("[Settings] Could not keep a copy of the unreadable settings file."));
        return;
    }
    const json& obj = *parsed.object;

    const settings_file::LoadReport report = settings_file::apply(*this, obj);
    for (const auto& error : report.errors) console_line("Error loading settings: " + error);
    _file_password_keys = report.password_keys;
    _file_held_password_key = report.held_password_key;
    for (const auto& key : report.password_keys) _stored[key].reset();  // the store may differ: write at save
}

bool SettingsManager::_keep_bad_copy(const QString& bad, const QByteArray& bytes) {
    // The copy is for its owner alone, and the passwords it may hold stay out of it: they
    // belong in the credential store, and a kept copy would outlive the save that removes
    // them from the settings file.
    const std::string scrubbed =
        settings_file::without_passwords(std::string_view(bytes.constData(), bytes.size()));
    constexpr QFileDevice::Permissions owner_only = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The mode given to open() counts only when the file is created, hence the removal of an older
    // copy first.
    QFile::remove(bad);
    QFile out(bad);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, owner_only)) return false;
    // A copy that could not be removed above keeps its old mode unless told.
    if (!out.setPermissions(owner_only)) return false;
    const QByteArray data = QByteArray::fromStdString(scrubbed);
    // The explicit flush brings a late write error, such as a full disk, into the result; left to
    // the destructor it would go unnoticed. The permissions were narrowed before this first byte
    // is written.
    return out.write(data) == data.size() && out.flush();
}

void SettingsManager::_fall_back_to_memory() {
    // Nothing clears _memory_only again, so the message appears once per object and the store is
    // not tried again during its life. The passwords already in the fields stay usable.
    if (_memory_only) return;
    _memory_only = true;
    std::string why = _store ? _store->last_error() : std::string();
    console_line("[Settings] No credential store answers" + (why.empty() ? std::string() : " (" + why + ")") +
                 "; the online passwords are kept in memory for this session only.");
}

void SettingsManager::read_passwords() {
    // The flag records the attempt, not its success: after a store that did not answer, later
    // calls do nothing.
    if (_passwords_read) return;
    _passwords_read = true;
    _read_passwords_from_store();
}

void SettingsManager::_read_passwords_from_store() {
    for (const auto& key : settings_file::PASSWORD_KEYS) {
        // Reading the store here would overwrite the file's value before a save could move it to
        // the store.
        if (_file_password_keys.count(key)) continue;  // the file supplied it
        if (_memory_only) return;
        std::optional<std::string> value = _store->read(key);
        // An empty result can mean either no entry or no answer, so availability is checked after
        // the read. Without this check a silent store would be recorded below as holding no entry.
        if (!_store->available()) {
            _fall_back_to_memory();
            return;
        }
        *_password_field(key) = value.value_or(std::string());
        // Recording "" for a missing entry lets the next save see that an empty password is
        // unchanged and leave the store alone.
        _stored[key] = value.value_or(std::string());
    }
}

void SettingsManager::_store_passwords() {
    // Until the read, the fields may hold just their empty defaults and _stored knows nothing, so
    // going on would call remove() on entries that were never looked at.
    if (!_passwords_read) return;
    for (const auto& key : settings_file::PASSWORD_KEYS) {
        if (_memory_only) return;
        const std::string& value = *_password_field(key);
        auto& known = _stored[key];
        // With "abc" known and "abc" in the field nothing happens; with "" in the field the entry
        // is removed. An unset known, as after a password came from the file, matches no value, so
        // that password always goes to the store.
        if (known && *known == value) continue;  // unchanged since loaded or last stored
        // An empty password is kept as the absence of an entry, matching the "" that a read
        // records for a missing one.
        const bool ok = value.empty() ? _store->remove(key) : _store->write(key, value);
        // A refused write or removal is treated like a store that does not answer: both switch
        // this object to memory only. The caller still writes the file, which never contains the
        // passwords.
        if (!ok || !_store->available()) {
            _fall_back_to_memory();
            return;
        }
        known = value;
    }
}

bool SettingsManager::_write_file(const std::string& text) {
    const QFileInfo info(_settings_file);
    // A save writes straight into what is not a plain file (and waits for a pipe's reader).
    if (info.exists() && !info.isFile()) {
        console_line(QStringLiteral("Error saving settings: %1 is not a file.").arg(_settings_file));
        return false;
    }
    // The result is not checked here because a folder that could not be made shows up as a failed
    // open() below, which is reported.
    QDir().mkpath(info.absolutePath());
    // QSaveFile writes to a temporary file and puts it in place of the settings file only at
    // commit(), so a failure or crash before that leaves the old settings whole.
    QSaveFile file(_settings_file);
    if (!file.open(QIODevice::WriteOnly)) {
        console_line(QStringLiteral("Error saving settings: ") + file.errorString());
        return false;
    }
    const QByteArray bytes = QByteArray::fromStdString(text);
    if (file.write(bytes) != bytes.size()) {
        console_line(QStringLiteral("Error saving settings: ") + file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        console_line(QStringLiteral("Error saving settings: ") + file.errorString());
        return false;
    }
    return true;
}

void SettingsManager::save_settings() {
    // The credential store waits in a local event loop; a save asked for meanwhile runs
    // again after this one instead of inside it.
    if (_saving) {
        // A flag rather than a count: three requests during one pass lead to a single further
        // pass, which writes the fields as they then stand.
        _save_again = true;
        return;
    }
    _saving = true;
    do {
        // Cleared before the work and not after it, so a request that arrives while the store is
        // waiting is still seen by the loop condition.
        _save_again = false;
        // Comes before the file is written, so that a password still in the old file is offered to
        // the store before the new text replaces it. The JSON is built after any wait and thus
        // holds the fields as they are by then.
        _store_passwords();
        try {
            // The text is complete before the file is opened, so an exception while building it
            // leaves the file untouched. It is caught here so that _saving is cleared below; left
            // set, it would turn every later save into a mere request. Write failures are already
            // reported inside _write_file.
            _write_file(settings_file::dump(settings_file::to_json(*this)));
        } catch (const std::exception& e) {
            console_line(std::string("Error saving settings: ") + e.what());
        }
    } while (_save_again);
    _saving = false;
}

// ---------------------------------------------------------------- setters and resets

void SettingsManager::set_color(const std::string& face, const std::string& color) {
    // A face the map does not hold is ignored without a save, so a wrong letter never adds a key
    // to the file.
    std::string* current = cube_colors.get(face);
    if (!current) return;
    *current = color;
    // The cube's colours are stored twice, in cube_colors and under "cube" in puzzle_colors.
    // Setting U here changes both, and set_puzzle_color does the same from the other side.
    if (FaceColorMap* cube = puzzle_colors.get("cube"))
        if (std::string* c = cube->get(face)) *c = color;
    save_settings();
}

void SettingsManager::reset_colors() {
    cube_colors = DEFAULT_COLORS();
    save_settings();
}

void SettingsManager::set_puzzle_color(const std::string& puzzle_type, const std::string& face,
                                       const std::string& color) {
    FaceColorMap* colors = puzzle_colors.get(puzzle_type);
    if (!colors) return;
    std::string* current = colors->get(face);
    if (!current) return;
    *current = color;
    // The mirror of set_color: a cube face changed here must also reach cube_colors, from which
    // get_color and color_snapshot read.
    if (puzzle_type == "cube")
        if (std::string* c = cube_colors.get(face)) *c = color;
    save_settings();
}

void SettingsManager::reset_puzzle_colors(const std::string& puzzle_type) {
    const FaceColorMap* defaults = DEFAULT_PUZZLE_COLORS().get(puzzle_type);
    if (!defaults) return;
    // Replaces the whole map of the type, so a stored face outside the defaults disappears, and a
    // type missing from puzzle_colors is put back.
    puzzle_colors.insert_or_assign(puzzle_type, *defaults);
    if (puzzle_type == "cube") cube_colors = DEFAULT_COLORS();
    save_settings();
}

void SettingsManager::set_puzzle_move_speed(const std::string& puzzle_type, double seconds) {
    // Unlike the colour setters, this adds a type that the map does not hold yet.
    puzzle_move_speeds.insert_or_assign(puzzle_type, seconds);
    save_settings();
}

// Resets the plain and shifted maps of one puzzle together. For the Skewb that covers both
// notations, whichever is in use.
void SettingsManager::reset_key_map(int cube_size, const std::string& puzzle_type) {
    if (puzzle_type == "square1") {
        square1_key_map = DEFAULT_SQUARE1_KEY_MAP();
        square1_shift_key_map = DEFAULT_SQUARE1_SHIFT_KEY_MAP();
    } else if (puzzle_type == "skewb") {
        skewb_key_map = DEFAULT_SKEWB_KEY_MAP();
        skewb_shift_key_map = DEFAULT_SKEWB_SHIFT_KEY_MAP();
        skewb_sarah_key_map = DEFAULT_SKEWB_SARAH_KEY_MAP();
        skewb_sarah_shift_key_map = DEFAULT_SKEWB_SARAH_SHIFT_KEY_MAP();
    } else if (puzzle_type == "pyraminx") {
        pyraminx_key_map = DEFAULT_PYRAMINX_KEY_MAP();
        pyraminx_shift_key_map = DEFAULT_PYRAMINX_SHIFT_KEY_MAP();
    } else {
        // Only the given size is reset: after reset_key_map(4) the edits for size 5 remain. A size
        // without a default table, such as 8, keeps the entry it has, if any.
        if (const KeyMap* defaults = DEFAULT_KEY_MAPS_BY_SIZE().get(cube_size))
            key_maps_by_size.insert_or_assign(cube_size, *defaults);
        // The fallback map, the shifted map and the shift keys are not kept per size, so resetting
        // one cube size resets them for all sizes.
        key_map = DEFAULT_KEY_MAP();
        shift_key_map = DEFAULT_SHIFT_KEY_MAP();
        shift_keys = DEFAULT_SHIFT_KEYS();
    }
    save_settings();
}

}  // namespace korvane
