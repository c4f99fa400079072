#pragma once

// The algorithm tab's panels and widgets as the tests reach them: panels by
// type, widgets by object name.
#include "algdb/alg_collection_bar.h"
#include "algdb/alg_list_editor.h"
#include "algdb/alg_thumbnail_grid.h"
#include "algdb/algorithm_database_tab.h"
#include "algdb/case_playback_panel.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace korvane::test {

// The one child of parent of type T (and object name, when given); a test
// that looks for a missing child fails there.
template <class T>
T* child(const QObject& parent, const char* name = nullptr) {
    T* found = name ? parent.findChild<T*>(QString::fromLatin1(name)) : parent.findChild<T*>();
    EXPECT_NE(found, nullptr) << (name ? name : "panel");
    return found;
}

inline CasePlaybackPanel& playback(const AlgorithmDatabaseTab& tab) { return *child<CasePlaybackPanel>(tab); }
inline AlgListEditor& list_editor(const AlgorithmDatabaseTab& tab) { return *child<AlgListEditor>(tab); }
inline AlgCollectionBar& collection_bar(const AlgorithmDatabaseTab& tab) { return *child<AlgCollectionBar>(tab); }
inline AlgThumbnailGrid& thumbnail_grid(const AlgorithmDatabaseTab& tab) { return *child<AlgThumbnailGrid>(tab); }

inline Cube3DCanvas* cube_view(const AlgorithmDatabaseTab& tab) { return child<Cube3DCanvas>(tab, "canvas"); }
inline Puzzle3DCanvas* puzzle_view(const AlgorithmDatabaseTab& tab) {
    return child<Puzzle3DCanvas>(tab, "puzzle_canvas");
}
inline QPushButton* button(const AlgorithmDatabaseTab& tab, const char* name) {
    return child<QPushButton>(tab, name);
}
inline QTableWidget* alg_table(const AlgorithmDatabaseTab& tab) { return child<QTableWidget>(tab, "alg_table"); }
inline QListWidget* history_list(const AlgorithmDatabaseTab& tab) {
    return child<QListWidget>(tab, "history_list");
}
inline QLabel* label(const AlgorithmDatabaseTab& tab, const char* name) { return child<QLabel>(tab, name); }
inline QComboBox* collection_combo(const AlgorithmDatabaseTab& tab) {
    return child<QComboBox>(tab, "combo_collection");
}
inline QTimer* replay_timer(const AlgorithmDatabaseTab& tab) { return child<QTimer>(tab, "replay_timer"); }
inline QTimer* anim_timer(const AlgorithmDatabaseTab& tab) { return child<QTimer>(tab, "algdb_anim_timer"); }
inline QScrollArea* thumbnail_scroll(const AlgorithmDatabaseTab& tab) {
    return child<QScrollArea>(tab, "thumbnail_scroll");
}
inline QGridLayout* thumbnail_grid_layout(const AlgorithmDatabaseTab& tab) {
    return child<QGridLayout>(tab, "thumbnail_grid_layout");
}

// The orientation offset as the playback settings would give it, to the
// preview and to the thumbnails alike.
inline void set_orientation_offset(const AlgorithmDatabaseTab& tab, const std::string& offset) {
    playback(tab).set_orientation_offset(offset);
    thumbnail_grid(tab).set_orientation_offset(offset);
}

}  // namespace korvane::test
