#pragma once
// The toolbar's shop-language chooser (one of the shop's own languages, not the interface's):
// shows and changes the language selection of the whole application, which the configuration
// manager holds in memory and broadcasts. The owner may ask to hear of the choices made here;
// a language chosen elsewhere changes the face without telling it. It reloads when the manager
// reloads its languages and after each connection made through the window's server state
// holder.
//
//     barre->addWidget(new SelecteurLanguePrestashop([this](const Langue& l) { recharger(l); }));
#include "entites/langue.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class FaceSelecteur;
class IndicateurRotatif;
class QLabel;
class QMenu;

class SelecteurLanguePrestashop : public QWidget {
    Q_OBJECT
public:
    explicit SelecteurLanguePrestashop(std::function<void(const Langue&)> onLangueChangee = {}, QWidget* parent = nullptr);

    static const QString source;

    bool enChargement() const { return _chargement; }
    const QList<Langue>& langues() const { return _langues; }
    const std::optional<Langue>& langueAffichee() const { return _langueAffichee; }
    FaceSelecteur* face() const { return _face; }
    // The icon shown alone while there is no language.
    QLabel* iconeSansLangue() const { return _iconeSeule; }

private:
    QCoro::Task<> _chargerLangues(bool forcerSync = false);
    static QCoro::Task<> _mettreAJourLangueGlobale(Langue langue);
    void _choisir(const Langue& langue);
    void _ecouterChangementsLangue();
    void _remplirMenu(QMenu* menu);
    void _redessiner();

    std::function<void(const Langue&)> _onLangueChangee;
    QList<Langue> _langues;
    std::optional<Langue> _langueAffichee;
    bool _chargement = true;
    IndicateurRotatif* _indicateur;
    QLabel* _iconeSeule;
    FaceSelecteur* _face;
};

// The language entries of a menu (icon and name, cut past a width), each calling `choisir`.
void ajouterEntreesLangues(QMenu* menu, const QList<Langue>& langues, const std::function<void(const Langue&)>& choisir);
// The closed face of a language chooser: the icon and the ISO code in capitals (none: no text).
struct ContenuFace;
ContenuFace contenuFaceLangue(const std::optional<Langue>& langue);
// The icon a language chooser shows alone when there is no language to choose.
QLabel* construireIconeSansLangue();
