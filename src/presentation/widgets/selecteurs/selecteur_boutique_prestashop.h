#pragma once
// The toolbar's shop chooser: shows and changes the one shop selection of the whole
// application (a shop, or every shop), which the configuration manager holds, stores and
// broadcasts. The owner hears of a change through that manager, never from this control.
// It reloads when the manager reloads its shops or empties its caches, and after each
// connection made through the window's server state holder.
//
// The read-only variant shows the shop of a customer or an order as a chip, without menu.
//
//     barre->addWidget(new SelecteurBoutiquePrestashop);
//     details->addWidget(new SelecteurBoutiquePrestashop(true, commande.idShop));
#include "entites/boutique.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class FaceSelecteur;
class IndicateurRotatif;
class QMenu;

class SelecteurBoutiquePrestashop : public QWidget {
    Q_OBJECT
public:
    explicit SelecteurBoutiquePrestashop(bool lectureSeule = false, std::optional<int> idBoutiqueAffichee = std::nullopt,
                                         QWidget* parent = nullptr);

    static const QString source;
    // The mark of "all shops" (the asterisk operator, not the ASCII star).
    static const QString marqueToutesBoutiques;

    bool enChargement() const { return _chargement; }
    const QList<Boutique>& boutiques() const { return _boutiques; }
    // None: every shop.
    const std::optional<Boutique>& boutiqueAffichee() const { return _boutiqueAffichee; }
    FaceSelecteur* face() const { return _face; }


protected:
    // The "all shops" description follows the interface language.
    void changeEvent(QEvent* evenement) override;

private:
    QCoro::Task<> _chargerBoutiques(bool forcerSync = false);
    QCoro::Task<> _chargerBoutiquesLectureSeule();
    void _selectionnerBoutique(std::optional<Boutique> boutique);
    static QCoro::Task<> _mettreAJourBoutiqueGlobale(std::optional<Boutique> boutique);
    void _ecouterChangementsBoutique();
    void _remplirMenu(QMenu* menu);
    void _redessiner();

    const bool _lectureSeule;
    const std::optional<int> _idBoutiqueAffichee;
    QList<Boutique> _boutiques;
    std::optional<Boutique> _boutiqueAffichee;
    bool _chargement = true;
    IndicateurRotatif* _indicateur;
    FaceSelecteur* _face;
};
