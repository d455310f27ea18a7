#pragma once
// The mapping table of the import dialog: one row per column of the file, with the file's
// header, the label it is mapped to (or none: the column is ignored) and its cell in the row
// shown as a sample. Built from the headers alone, so that a sheet of 16,384 columns costs one
// list, not a widget per column; the field column is edited through DelegueChoixMapping.
#include <QAbstractTableModel>
#include <QIcon>
#include <QSet>
#include <QStringList>
#include <optional>

class ModeleMappingImport : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Colonne { colonneFichier, colonneChamp, colonneApercu, nombreColonnes };
    // Column colonneFichier: whether the row's label is a required one (bool).
    static constexpr int roleObligatoire = Qt::UserRole + 1;

    explicit ModeleMappingImport(QStringList colonnes, QObject* parent = nullptr);

    // The labels offered, and each file column's label in the order of the columns.
    void definirLabels(QStringList disponibles, QList<std::optional<QString>> labels, QSet<QString> obligatoires);
    // The sample row's cells, in the order of the columns.
    void definirApercu(QStringList valeurs);

    const QStringList& colonnes() const { return _colonnes; }
    const QStringList& disponibles() const { return _disponibles; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The field column takes a label (a null value: ignored); the model itself changes only
    // through definirLabels, once the dialog has applied the choice.
    bool setData(const QModelIndex& index, const QVariant& valeur, int role = Qt::EditRole) override;

Q_SIGNALS:
    void labelChoisi(int rangee, QVariant label);

private:
    QStringList _colonnes;
    QStringList _disponibles;
    QList<std::optional<QString>> _labels;
    QSet<QString> _obligatoires;
    QStringList _apercu;
    QIcon _etoile;
};
