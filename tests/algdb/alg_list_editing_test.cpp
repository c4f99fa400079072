// The list-editing rules: shown rows, neighbours, when a swap needs the
// category renumbered and what the renumbering gives, the collection list,
// and the proposed export file name.
#include "algdb/alg_list_editing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace korvane {
namespace {

using alg_edit::SortOrderChange;
using testing::ElementsAre;

AlgRecord rec(std::optional<std::int64_t> id, const char* name, std::optional<std::int64_t> sort_order) {
    AlgRecord r;
    r.id = id;
    r.name = name;
    r.moves = "R";
    r.sort_order = sort_order;
    return r;
}

// The ids in the order the store gives them: by sort order, then id.
std::vector<std::int64_t> store_order(std::vector<AlgRecord> records, const std::vector<SortOrderChange>& changes) {
    for (const SortOrderChange& c : changes)
        for (AlgRecord& r : records)
            if (r.id == c.id) r.sort_order = c.sort_order;
    std::stable_sort(records.begin(), records.end(), [](const AlgRecord& a, const AlgRecord& b) {
        return std::tie(a.sort_order, a.id) < std::tie(b.sort_order, b.id);
    });
    std::vector<std::int64_t> ids;
    for (const AlgRecord& r : records) ids.push_back(*r.id);
    return ids;
}

TEST(AlgListEditing, shown_rows_index_the_category_by_pattern) {
    const std::vector<AlgRecord> category = {rec(1, "T", 1), rec(2, "Y", 2), rec(3, "T", 3), rec(4, "", 4)};
    EXPECT_THAT(alg_edit::shown_indexes(category, "T"), ElementsAre(0u, 2u));
    EXPECT_THAT(alg_edit::shown_indexes(category, ""), ElementsAre(0u, 1u, 2u, 3u));
    EXPECT_TRUE(alg_edit::shown_indexes(category, "Z").empty());
    EXPECT_TRUE(alg_edit::shown_indexes({}, "").empty());
}

TEST(AlgListEditing, a_row_has_a_neighbour_only_inside_the_table) {
    struct Case {
        int row, count, step;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {1, 3, -1, 0},  {2, 3, -1, 1},  {0, 3, -1, {}}, {-1, 3, -1, {}},  // up
        {0, 3, +1, 1},  {1, 3, +1, 2},  {2, 3, +1, {}}, {-1, 3, +1, {}},  // down
        {0, 1, +1, {}}, {0, 0, +1, {}}, {5, 3, -1, {}},                   // one row, none, a stale row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << " of " << c.count << " by " << c.step);
        EXPECT_EQ(alg_edit::neighbour_row(c.row, c.count, c.step), c.expected);
    }
}

TEST(AlgListEditing, a_swap_renumbers_the_category_unless_every_sort_order_is_its_own) {
    struct Case {
        const char* what;
        std::vector<AlgRecord> category;  // in store order
        std::int64_t a, b;
        bool distinct;
        std::vector<std::int64_t> order_after;  // ids in store order after the renumbered swap
    };
    const std::vector<Case> cases = {
        {"distinct", {rec(1, "A", 1), rec(2, "B", 2), rec(3, "C", 3)}, 1, 2, true, {2, 1, 3}},
        {"gaps after deletions", {rec(1, "A", 1), rec(3, "C", 4), rec(7, "D", 9)}, 3, 7, true, {1, 7, 3}},
        {"the pair shares its number", {rec(1, "A", 1), rec(2, "B", 2), rec(3, "C", 2)}, 2, 3, false, {1, 3, 2}},
        // Swapping only the pair's numbers here would give 2, 3, 1 (C's id
        // comes before A's among the 2s): the renumbering keeps it a swap.
        {"another pair shares a number", {rec(5, "A", 1), rec(1, "B", 2), rec(2, "C", 2)}, 5, 1, false, {1, 5, 2}},
        {"no numbers", {rec(1, "A", {}), rec(2, "B", {}), rec(3, "C", {})}, 3, 2, false, {1, 3, 2}},
        {"one without a number", {rec(4, "A", {}), rec(1, "B", 1), rec(2, "C", 2)}, 4, 2, false, {2, 1, 4}},
        {"rows far apart", {rec(1, "A", 1), rec(2, "B", 1), rec(3, "C", 1), rec(4, "D", 1)}, 1, 4, false,
         {4, 2, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(alg_edit::sort_orders_distinct(c.category), c.distinct);
        const std::vector<SortOrderChange> changes = alg_edit::renumbered_with_swap(c.category, c.a, c.b);
        EXPECT_EQ(store_order(c.category, changes), c.order_after);
    }
}

TEST(AlgListEditing, the_renumbering_writes_only_numbers_that_change) {
    const std::vector<AlgRecord> category = {rec(1, "A", 1), rec(2, "B", 2), rec(3, "C", 2), rec(4, "D", 4)};
    // A C B D: C keeps its 2 and D its 4.
    EXPECT_THAT(alg_edit::renumbered_with_swap(category, 2, 3), ElementsAre(SortOrderChange{2, 3}));
    // A record that is not in the category: nothing to do.
    EXPECT_TRUE(alg_edit::renumbered_with_swap(category, 2, 99).empty());
    // Records without an id (made without a store) take no number.
    const std::vector<AlgRecord> mixed = {rec({}, "A", {}), rec(1, "B", 1), rec(2, "C", 1)};
    EXPECT_THAT(alg_edit::renumbered_with_swap(mixed, 1, 2), ElementsAre(SortOrderChange{2, 2}, SortOrderChange{1, 3}));
    EXPECT_TRUE(alg_edit::sort_orders_distinct({}));
}

TEST(AlgListEditing, the_collection_list_keeps_default_first_and_the_current_collection_listed) {
    struct Case {
        std::vector<std::string> stored;
        const char* current;
        QStringList expected;
    };
    const Case cases[] = {
        {{}, "default", {"default"}},
        {{"default"}, "default", {"default"}},
        {{"alpha", "default", "zeta"}, "zeta", {"default", "alpha", "zeta"}},
        {{"zeta"}, "default", {"default", "zeta"}},
        // The current collection lost its last record: it stays, where its name sorts.
        {{"alpha", "default", "zeta"}, "mine", {"default", "alpha", "mine", "zeta"}},
        {{"alpha"}, "zz", {"default", "alpha", "zz"}},
        {{"b"}, "B", {"default", "B", "b"}},  // byte order, as the store gives it
        {{}, "mine", {"default", "mine"}},     // the store could not be read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(alg_edit::collection_list(c.stored, QString::fromUtf8(c.current)), c.expected);
    }
}

TEST(AlgListEditing, the_export_file_name_keeps_the_collection_name_inside_one_file_name) {
    struct Case {
        QString collection;
        QString expected;
    };
    const Case cases[] = {
        {"default", "alg_collection_default.json"},
        {"My OLLs", "alg_collection_My OLLs.json"},
        {"日本語 コレクション", "alg_collection_日本語 コレクション.json"},
        {"../../etc/passwd", "alg_collection_.._.._etc_passwd.json"},
        {"/abs/path", "alg_collection__abs_path.json"},
        {"C:\\Users\\me", "alg_collection_C__Users_me.json"},
        {"a*b?c\"d<e>f|g", "alg_collection_a_b_c_d_e_f_g.json"},
        {QStringLiteral("line\nbreak\ttab\r"), "alg_collection_line_break_tab_.json"},
        {QString(QChar(0)) + "nul" + QChar(0x7F) + QChar(0x1B), "alg_collection__nul__.json"},
        {QStringLiteral("rtl\u202Eexe.txt"), "alg_collection_rtl_exe.txt.json"},
        {QStringLiteral("sep\u2028ara\u2029tors"), "alg_collection_sep_ara_tors.json"},
        {QStringLiteral("emoji 🧊"), QStringLiteral("alg_collection_emoji 🧊.json")},
        {"", "alg_collection_.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collection.toStdString());
        const QString name = alg_edit::export_file_name(c.collection);
        EXPECT_EQ(name, c.expected);
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')));
    }
}

TEST(AlgListEditing, the_import_choices_offer_a_new_collection_then_each_stored_one) {
    EXPECT_EQ(alg_edit::import_mode_items("imported", {"default", "mine"}),
              (QStringList{"新規コレクション: imported", "統合先: default", "統合先: mine"}));
    EXPECT_EQ(alg_edit::import_mode_items("x", {}), (QStringList{"新規コレクション: x"}));
}

}  // namespace
}  // namespace korvane
