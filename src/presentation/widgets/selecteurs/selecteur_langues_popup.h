#pragma once
// The language switch of the add dialogs and the description editors: which shop language the
// dialog's per-language fields show. It only tells its owner, never the application's language
// selection. It loads once, when built (fetching from the shop only when no language is
// cached and the current server is connected), then tells the owner the language to start
// with, after it has drawn.
//
//     auto* langues = new SelecteurLanguesPopup([this](const Langue& l) { _afficherLangue(l); }, _langueActive);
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

class SelecteurLanguesPopup : public QWidget {
    Q_OBJECT
public:
    SelecteurLanguesPopup(std::function<void(const Langue&)> onLangueChangee,
                          std::optional<Langue> langueInitiale = std::nullopt, QWidget* parent = nullptr);

    static const QString source;

    bool enChargement() const { return _chargement; }
    const QList<Langue>& langues() const { return _langues; }
    const std::optional<Langue>& langueAffichee() const { return _langueAffichee; }
    FaceSelecteur* face() const { return _face; }
    QLabel* iconeSansLangue() const { return _iconeSeule; }

    // The language to start with among `langues` (none when empty): the initial one when
    // listed, else the one flagged as the shop's default, else (without an initial one) the
    // one of id 1, else the first.
    static std::optional<Langue> langueDeDepart(const QList<Langue>& langues, const std::optional<Langue>& langueInitiale);

private:
    QCoro::Task<> _chargerLangues();
    void _changerLangue(const Langue& langue);
    void _redessiner();

    std::function<void(const Langue&)> _onLangueChangee;
    const std::optional<Langue> _langueInitiale;
    QList<Langue> _langues;
    std::optional<Langue> _langueAffichee;
    bool _chargement = true;
    IndicateurRotatif* _indicateur;
    QLabel* _iconeSeule;
    FaceSelecteur* _face;
};
