/*
 * Serves the mapping table from lists that share one index, the position of the column in the
 * file. An edit travels in a loop: setData only emits labelChoisi, the receiver applies the choice
 * and calls definirLabels, and that call replaces the lists and tells the views to redraw. The
 * sample cells are replaced separately through definirApercu.
 */
#include "presentation/widgets/dialogs/modele_mapping_import.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/pictogrammes.h"

#include <QColor>
#include <QFont>

namespace {

const QColor grisApercuMapping(0xFF757575);
const QColor grisIgnoreMapping(0xFF9E9E9E);
const QColor orangeEtoileMapping(0xFFFF9800);
constexpr int longueurApercuMapping = 50;

} // namespace

// The headers are set here and not changed afterwards, so the row count is fixed and the setters
// need to announce changed data only, never inserted or removed rows.
ModeleMappingImport::ModeleMappingImport(QStringList colonnes, QObject* parent)
    : QAbstractTableModel(parent), _colonnes(std::move(colonnes)), _etoile(Pictogrammes::icone(Pictogramme::etoile, orangeEtoileMapping))
{
}

void ModeleMappingImport::definirLabels(QStringList disponibles, QList<std::optional<QString>> labels,
                                        QSet<QString> obligatoires)
{
    _disponibles = std::move(disponibles);
    _labels = std::move(labels);
    _obligatoires = std::move(obligatoires);
    // Without columns the last row would be -1 and the indexes invalid, hence the test. The range
    // starts at the file column because its star and tooltip also depend on the labels.
    if (!_colonnes.isEmpty())
        Q_EMIT dataChanged(index(0, colonneFichier), index(rowCount() - 1, colonneChamp));
}

void ModeleMappingImport::definirApercu(QStringList valeurs)
{
    _apercu = std::move(valeurs);
    if (!_colonnes.isEmpty())
        Q_EMIT dataChanged(index(0, colonneApercu), index(rowCount() - 1, colonneApercu));
}

int ModeleMappingImport::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(_colonnes.size());
}

int ModeleMappingImport::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : nombreColonnes;
}

QVariant ModeleMappingImport::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _colonnes.size())
        return {};
    const int rangee = index.row();
    // value() gives an empty optional when the list has no entry for this row, so before
    // definirLabels is called each row reads as ignored.
    const std::optional<QString> choisi = _labels.value(rangee);
    switch (index.column()) {
    case colonneFichier: {
        // The star follows the label chosen for the row, not the header text, so it moves to
        // another row when a required label is mapped elsewhere.
        const bool obligatoire = choisi && _obligatoires.contains(*choisi);
        switch (role) {
        case Qt::DisplayRole:
            return _colonnes.at(rangee);
        case Qt::ToolTipRole:
            return obligatoire ? _colonnes.at(rangee) + QStringLiteral(" — ") + traduire(QStringLiteral("import.champ_obligatoire"))
                               : _colonnes.at(rangee);
        case Qt::DecorationRole:
            return obligatoire ? QVariant(_etoile) : QVariant();
        case roleObligatoire:
            return obligatoire;
        default:
            return {};
        }
    }
    case colonneChamp:
        switch (role) {
        case Qt::DisplayRole:
            return choisi ? *choisi : traduire(QStringLiteral("import.ignorer"));
        case Qt::EditRole:
            // An ignored column gives an invalid value here, not the translated word shown in the
            // cell, so an editor can tell it from a real label.
            return choisi ? QVariant(*choisi) : QVariant();
        case Qt::FontRole: {
            if (choisi)
                return {};
            QFont italique;
            italique.setItalic(true);
            return italique;
        }
        case Qt::ForegroundRole:
            return choisi ? QVariant() : QVariant(grisIgnoreMapping);
        default:
            return {};
        }
    case colonneApercu: {
        if (role == Qt::ForegroundRole)
            return grisApercuMapping;
        if (role != Qt::DisplayRole)
            return {};
        const QString texte = _apercu.value(rangee);
        // A text of 50 characters is shown whole; one of 51 is cut to its first 50 followed by
        // three dots. A row beyond the end of the sample gives an empty text.
        return texte.size() > longueurApercuMapping ? texte.left(longueurApercuMapping) + QStringLiteral("...") : texte;
    }
    default:
        return {};
    }
}

QVariant ModeleMappingImport::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and the other roles keep Qt's defaults, which number the rows from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case colonneFichier:
        return traduire(QStringLiteral("import.colonne_fichier"));
    case colonneChamp:
        return traduire(QStringLiteral("commun.colonnes.champ"));
    case colonneApercu:
        return traduire(QStringLiteral("import.apercu"));
    default:
        return {};
    }
}

Qt::ItemFlags ModeleMappingImport::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = QAbstractTableModel::flags(index);
    return index.column() == colonneChamp ? base | Qt::ItemIsEditable : base;
}

bool ModeleMappingImport::setData(const QModelIndex& index, const QVariant& valeur, int role)
{
    if (role != Qt::EditRole || index.column() != colonneChamp || index.row() >= _colonnes.size())
        return false;
    // An invalid or null value means that the column is ignored, while an empty but present string
    // still counts as a label.
    const std::optional<QString> choisi =
        valeur.isValid() && !valeur.isNull() ? std::optional<QString>(valeur.toString()) : std::nullopt;
    // Choosing the current label again emits nothing, so the receiver does not apply the same
    // mapping twice.
    if (choisi == _labels.value(index.row()))
        return false;
    // The stored label is still the old one at this point unless a receiver calls definirLabels
    // during the signal; true only says that the edit was passed on.
    Q_EMIT labelChoisi(index.row(), valeur);
    return true;
}
