#pragma once
// The shop chooser of the add and import dialogs: in which shops the new entity or the
// imported rows are created. At least one shop stays chosen. Forced (the dialog creates
// through the shop's API, which cannot leave a shop out), it never reduces its own choice and
// only hands the owner the shorter list, which the owner refuses. Mirroring, a choice of one
// shop or of all shops becomes the application's shop selection.
//
// The owner keeps the chosen ids and hands them back with a generation it changes each time it
// makes a new list: the popup takes the owner's list only when the generation changed, so an
// owner that refuses a choice (same list, same generation) leaves the popup's own ticks.
//
//     auto* popup = new SelecteurBoutiquePopup(ids, [this](QList<int> ids) { _surBoutiques(ids); }, true, estApi);
//     popup->definirBoutiquesSelectionnees(_ids, ++_generationIds);
#include "entites/boutique.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>

class FaceSelecteur;
class IndicateurRotatif;
class QMenu;

class SelecteurBoutiquePopup : public QWidget {
    Q_OBJECT
public:
    SelecteurBoutiquePopup(QList<int> boutiquesSelectionnees, std::function<void(QList<int>)> onBoutiquesChangees,
                           bool synchroniserAvecBoutiqueGlobale = true, bool forcerToutesBoutiques = false,
                           QWidget* parent = nullptr);

    // The owner's list of the given generation (the one at construction is 0).
    void definirBoutiquesSelectionnees(QList<int> boutiquesSelectionnees, quint64 generation);

    bool enChargement() const { return _chargement; }
    const QList<Boutique>& boutiques() const { return _boutiques; }
    // In the order they were chosen.
    const QList<int>& boutiquesChoisies() const { return _choisis; }
    FaceSelecteur* face() const { return _face; }

    // The face's text: the first 3 chosen ids joined by ",", then "..." when more are chosen.
    static QString texteFace(const QList<int>& choisis);


protected:
    // The "all shops" description follows the interface language.
    void changeEvent(QEvent* evenement) override;

private:
    QCoro::Task<> _chargerBoutiques();
    void _ecouterRechargementBoutiques();
    void _choisirToutes();
    void _toggleBoutique(const Boutique& boutique);
    QCoro::Task<> _synchroniserBoutiqueGlobale();
    void _construireMenuItems(QMenu* menu);
    void _redessiner();

    std::function<void(QList<int>)> _onBoutiquesChangees;
    const bool _synchroniserAvecBoutiqueGlobale;
    const bool _forcerToutesBoutiques;
    quint64 _generation = 0;
    QList<Boutique> _boutiques;
    QList<int> _choisis;
    bool _chargement = true;
    IndicateurRotatif* _indicateur;
    FaceSelecteur* _face;
};
