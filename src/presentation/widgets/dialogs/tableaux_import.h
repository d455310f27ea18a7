#pragma once
// The two read-only tables of the import dialog, as rows and columns of the shared grid: the
// preview (row number, validation icon, creation or update, the mapped cells) and the import
// (row number, status icon, the mapped cells, the message). A mapped cell's field is the file
// column's name behind a prefix, so that no file header meets a field of ours.
//
//     const QList<ColonneGrille> colonnes = TableauxImport::colonnesImport(lignesPreparees, mapping, &animation);
//     const QList<LigneGrille> lignes = TableauxImport::lignesImport(lignesPreparees);
#include "presentation/widgets/dialogs/ligne_import.h"
#include "services/utils/helper_import_mapping.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>

struct ColonneGrille;
class QTimer;
class LigneGrille;

// The validation of a prepared row, as the preview shows it.
enum class NiveauValidationImport { valide, remarques, invalide };

// The totals under the preview, over every prepared row.
struct TotauxApercuImport {
    int total = 0;
    int valides = 0;
    int erreurs = 0;
    int creations = 0;
    int misesAJour = 0;
};

// Turns the spinner of the rows being imported: asks the grids showing it to draw again while
// it runs.
class AnimationStatutImport : public QObject {
    Q_OBJECT
public:
    explicit AnimationStatutImport(QObject* parent = nullptr);
    void definirActive(bool active);
    // The angle of the spinner's arc, in degrees.
    int angle() const;

Q_SIGNALS:
    void redessinerDemande();

private:
    QTimer* _minuterie;
};

class TableauxImport {
public:
    TableauxImport() = delete;

    // The preview lists at most this many rows.
    static constexpr int maxLignesApercu = 100;
    static inline const QString champNumero = QStringLiteral("numero");
    static inline const QString champStatut = QStringLiteral("statut");
    static inline const QString champAction = QStringLiteral("action");
    static inline const QString champMessage = QStringLiteral("message");

    // The grid field of a mapped file column.
    static QString champColonne(const QString& colonneFichier);
    // The mapped file columns, in the file's order.
    static QStringList colonnesMappees(const MappingColonnes& mapping);

    static NiveauValidationImport niveau(const ResultatValidationLigne& validation);
    static TotauxApercuImport totaux(const QList<LigneImport>& lignes, const MappingColonnes& mapping,
                                     const ConfigMappingEntite& config);

    static QList<ColonneGrille> colonnesApercu(const MappingColonnes& mapping);
    // The first maxLignesApercu rows.
    static QList<LigneGrille> lignesApercu(const QList<LigneImport>& lignes, const MappingColonnes& mapping,
                                           const ConfigMappingEntite& config);

    // The import table reads its row numbers and mapped cells from `lignes` when it shows them
    // (they do not change during a run): its rows hold only the status and the message, built by
    // lignesImport from the same rows in the same order. A waiting row holds neither (its status
    // reads as 0, waiting), so that the table of a run about to start costs no block per row.
    static QList<ColonneGrille> colonnesImport(const QList<LigneImport>& lignes, const MappingColonnes& mapping,
                                               AnimationStatutImport* animation);
    static QList<LigneGrille> lignesImport(const QList<LigneImport>& lignes);
    // The row's message: its error, else its warning, else "Créé" or "Mis à jour" once imported.
    static QString message(const LigneImport& ligne);
    // The backgrounds of the rows: the preview's by validation, the import's by status.
    static std::optional<QColor> couleurApercu(const LigneGrille& ligne);
    static std::optional<QColor> couleurImport(const LigneGrille& ligne);
    // The light background of a row by its status; none while it waits.
    static std::optional<QColor> couleurStatut(StatutImportLigne statut);
};
