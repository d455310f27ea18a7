#pragma once
// The change marks of one grid screen: which cell keys have a change still on its way to the
// shop (pending, orange) and which a failed one (red), from the change queue's list of
// unfinished entries, plus the keys the user just committed that the queue does not know yet
// (optimistic keys). Each list is read in one pass into two hash sets; only the cells whose
// mark changed are announced.
//
//     auto marques = new MarquesCellules(page);
//     marques->suivre(obtenirInstance<GestionnaireQueueModifications>());
//     marques->ajouterCleOptimiste(HelperScreen::genererCleCellule(TypeEntite::produit, 12, "prix"));
#include "entites/journal_modification.h"
#include "plateforme/valeur_observable.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class GestionnaireQueueModifications;

// The look of a marked cell.
struct DecorationCellule {
    QColor fond;
    QColor bordure;
    qreal largeurBordure = 1.5;

    friend bool operator==(const DecorationCellule&, const DecorationCellule&) = default;
};

enum class MarqueCellule { aucune, enValidation, erreur };

class MarquesCellules : public QObject {
    Q_OBJECT
public:
    explicit MarquesCellules(QObject* parent = nullptr);

    // Listens to the queue's stream and reads its list once. The lists arrive only while this
    // object lives (it belongs to its page). The first read removes no optimistic key, and is
    // dropped when a newer list already came through the stream.
    void suivre(std::shared_ptr<GestionnaireQueueModifications> queue);

    // One list of unfinished entries, as the stream gives it.
    void appliquerListe(const QList<JournalModification>& entrees, bool retirerOptimistes = true);

    // A committed edit: its cell turns orange at once, until the queue tracks it.
    void ajouterCleOptimiste(const QString& cle);
    // The edit never reached the journal (refused before it): its cell leaves the orange.
    void retirerCleOptimiste(const QString& cle);
    // The key was committed and the queue does not list it yet.
    bool estOptimiste(const QString& cle) const { return _clesOptimistes.contains(cle); }

    MarqueCellule marque(const QString& cle) const;
    bool estEnErreur(const QString& cle) const { return _cellulesEnErreur.valeur().contains(cle); }
    bool estEnValidation(const QString& cle) const { return _cellulesEnValidation.valeur().contains(cle); }

    // The text to show for a pending cell, for screens that show a pending change's new value.
    std::optional<QString> valeurEnAttente(const QString& cle) const;
    void definirValeurEnAttente(const QString& cle, std::optional<QString> valeur);

    const ValeurObservable<QSet<QString>>& cellulesEnErreur() const { return _cellulesEnErreur; }
    const ValeurObservable<QSet<QString>>& cellulesEnValidation() const { return _cellulesEnValidation; }
    const ValeurObservable<QHash<QString, std::optional<QString>>>& valeursEnAttente() const { return _valeursEnAttente; }
    bool estVide() const { return _cellulesEnErreur.valeur().isEmpty() && _cellulesEnValidation.valeur().isEmpty(); }

Q_SIGNALS:
    // The keys whose mark or shown value changed.
    void cellulesChangees(const QSet<QString>& cles);

private:
    QCoro::Task<> _lirePremiereListe(std::shared_ptr<GestionnaireQueueModifications> queue);
    void _publier(QSet<QString> erreurs, QSet<QString> enValidation);

    ValeurObservable<QSet<QString>> _cellulesEnErreur{{}};
    ValeurObservable<QSet<QString>> _cellulesEnValidation{{}};
    ValeurObservable<QHash<QString, std::optional<QString>>> _valeursEnAttente{{}};
    QSet<QString> _clesOptimistes;
    QSet<QString> _derniereValidationQueue;
    bool _listeRecue = false;
};
