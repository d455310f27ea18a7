#pragma once
// The journal of changes: every journal entry of every server and status, newest first, in a
// read-only grid, narrowed to one entity kind and to the entries not yet synchronised. Clears
// the whole journal. A full page: its back button or Escape (wherever the focus is) closes it.
// It reads the journal when it opens, after clearing and on retry; it does not follow the queue.
#include "entites/journal_modification.h"
#include "presentation/widgets/grille/colonne_grille.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

class GrilleDonnees;
class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class QStackedLayout;
class ServiceDebug;
class ServiceJournal;

class JournalModificationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit JournalModificationsScreen(QWidget* parent = nullptr);
    ~JournalModificationsScreen() override;

    // The grid's nine read-only columns, their cells drawn and their tooltips read from the
    // row alone, so that they follow their row through a sort.
    static QList<ColonneGrille> construireColonnes();
    // Light orange for a row not synchronised.
    static std::optional<QColor> couleurLigne(const LigneGrille& ligne);
    // One row per entry, in order: the cells of the columns, and what the tooltips show.
    static QList<LigneGrille> _convertirModificationsEnRows(const QList<JournalModification>& modifications);
    // The value cleaned of its tags and cut to 80 characters at a word, a decimal number in the
    // interface's locale; "-" when empty or absent.
    static QString _nettoyerEtTronquer(const std::optional<QString>& valeur);
    // "API" or the database's short name ("BDD" in French), or "-" without a method.
    static QString _obtenirLibelleMethodeCourt(std::optional<MethodeOperation> methode);

private:
    QWidget* _construireBarreTitre();
    void _reconstruire();
    void _reconstruireChips();
    void _mettreAJourChips();
    void _choisirType(std::optional<TypeEntite> type);
    void _appliquerFiltres();
    bool _gererTouches(QKeyEvent* evenement);

    QCoro::Task<> _chargerModifications();
    QCoro::Task<> _viderJournal();

    std::shared_ptr<ServiceJournal> _serviceJournal;
    std::shared_ptr<ServiceDebug> _serviceDebug;
    QList<JournalModification> _toutes;
    QList<JournalModification> _filtrees;
    bool _chargement = true;
    std::optional<QString> _erreur;
    std::optional<TypeEntite> _filtreType;
    bool _filtreNonSync = false;
    bool _fermeture = false;
    int _idTouches = 0;

    QStackedLayout* _corps = nullptr;
    QWidget* _vueChargement = nullptr;
    QWidget* _vueErreur = nullptr;
    QWidget* _vueContenu = nullptr;
    QPushButton* _boutonVider = nullptr;
    QHBoxLayout* _ligneChips = nullptr;
    QList<std::pair<std::optional<TypeEntite>, QPushButton*>> _chips;
    QPushButton* _chipNonSync = nullptr;
    QStackedLayout* _resultats = nullptr;
    QWidget* _vueVide = nullptr;
    GrilleDonnees* _grille = nullptr;
    QWidget* _vueAucunResultat = nullptr;
};
