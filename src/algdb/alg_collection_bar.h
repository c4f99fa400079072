#pragma once

#include <QWidget>

class QComboBox;

namespace korvane {

class AlgBrowseState;

// The collection row of the algorithm tab: the list of collections ("default"
// first, then the stored names), Export and Import of a collection file, and
// the delete button. It switches the current collection of the shared state
// and reports each switch for the tab to reload what it shows.
class AlgCollectionBar : public QWidget {
    Q_OBJECT
public:
    explicit AlgCollectionBar(AlgBrowseState& state, QWidget* parent = nullptr);

    // Refills the list without emitting its change signal, and shows the
    // current collection (kept listed even once it holds no record).
    void refresh();
    // Makes text the current collection; an empty text changes nothing.
    void choose_collection(const QString& text);
    // Without a store, export and import do nothing.
    void export_collection();
    void import_collection();
    // Deletes the current collection after a question; "default" stays.
    void delete_collection();

signals:
    // The current collection changed, or the records of the collections did.
    void collection_changed();

private:
    AlgBrowseState& _state;
    QComboBox* _combo = nullptr;
};

}  // namespace korvane
