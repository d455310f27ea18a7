#pragma once
// The waiting list: the current server's journal entries still to reach the shop (waiting,
// being sent, failed), filtered by status and grouped by entity kind. Cancel, retry one or all,
// delete the whole journal. Follows the queue's stream for its life; a change the shop refused
// with HTTP 400 raises one red notice, once per entry.
#include "entites/journal_modification.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>

class GestionnaireQueueModifications;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class WidgetItemModification;

class EcranListeAttente : public QWidget {
    Q_OBJECT
public:
    explicit EcranListeAttente(QWidget* parent = nullptr);

    // Items are built as the list scrolls: this many at start and at each step.
    static constexpr int itemsParEtape = 40;

protected:
    void showEvent(QShowEvent* evenement) override;

private:
    QWidget* _construireEntete();
    QWidget* _construireFiltres();
    void _reconstruire();
    void _mettreAJourFiltres();
    void _construireItemsJusqua(int nombre);
    WidgetItemModification* _nouvelItem(const JournalModification& entree);
    void _choisirFiltre(std::optional<StatutSynchronisation> filtre);
    void _surListe(const QList<JournalModification>& modifications);
    QList<JournalModification> _modificationsFiltered() const;

    QCoro::Task<> _chargerDonnees();
    QCoro::Task<> _annulerModification(qint64 id);
    QCoro::Task<> _retryModification(qint64 id);
    QCoro::Task<> _retryToutesModifications();
    QCoro::Task<> _supprimerTout();
    // The journal of every change, as a full page over the home screen.
    void _ouvrirHistorique();

    std::shared_ptr<GestionnaireQueueModifications> _queue;
    QList<JournalModification> _enAttente;
    bool _chargement = false;
    // A list received while hidden, its cards made when the page shows.
    bool _aReconstruire = false;
    std::optional<StatutSynchronisation> _filtre;
    QSet<qint64> _annonces400;
    QSet<qint64> _deplies;

    QPushButton* _boutonSupprimerTout = nullptr;
    QPushButton* _boutonRelancerTout = nullptr;
    QList<std::pair<std::optional<StatutSynchronisation>, QPushButton*>> _chips;
    QStackedLayout* _contenu = nullptr;
    QWidget* _vueChargement = nullptr;
    QWidget* _vueVide = nullptr;
    QWidget* _vueAucunResultat = nullptr;
    QScrollArea* _defilement = nullptr;
    QVBoxLayout* _colonneItems = nullptr;
    // The filtered entries grouped by kind, flattened: a kind's first entry opens its group.
    QList<JournalModification> _ordreAffichage;
    QHash<int, qsizetype> _debutsGroupes; // position of a group's first entry → its size
    int _itemsConstruits = 0;
};
