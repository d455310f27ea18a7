#pragma once
// The view of the import dialog's mapping table (ModeleMappingImport): a row per file column,
// its field chosen in a drop-down list that opens on the field cell by a click, Enter, Space,
// F2 or F4, from any cell of the row. The list closes on a choice or on Escape; Tab leaves the
// table.
#include <QTableView>

class ModeleMappingImport;

class VueMappingImport : public QTableView {
public:
    explicit VueMappingImport(ModeleMappingImport* modele, QWidget* parent = nullptr);

    // Opens the field's list of that row.
    void choisirChamp(int rangee);

protected:
    void keyPressEvent(QKeyEvent* evenement) override;
};
