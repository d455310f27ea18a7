#pragma once
// The interface's named colours, the icon-button styles shared by the entity screens and a
// simple date formatter for grid cells. No state: colours are fixed at their first read,
// styles are built anew at each read.
#include <QColor>
#include <QSize>
#include <QString>
#include <optional>

// An icon button's look: icon and background colours and a solid border drawn inside the
// button's outline. Settings left empty keep the toolkit's defaults.
struct StyleBoutonIcone {
    QColor couleurIcone;
    QColor couleurFond;
    QColor couleurBordure;
    int largeurBordure = 1;
    std::optional<QSize> tailleMinimale;
    // The tap target is the button's own size, with no extra margin around it.
    bool compact = false;

    friend bool operator==(const StyleBoutonIcone&, const StyleBoutonIcone&) = default;
};

class ConstantesInterface {
public:
    ConstantesInterface() = delete;

    static const QColor& couleurGrisFonce();
    static const QColor& couleurGrisClair();
    static const QColor& couleurGrisTresClair();
    static const QColor& couleurGrisTransparence20();
    static const QColor& couleurBleuFonce();
    static const QColor& couleurBleuClair();
    static const QColor& couleurBleuMoyen();
    static const QColor& couleurBleuTresClair();
    static const QColor& couleurBleuPale();
    static const QColor& couleurBleuTransparence40();
    static const QColor& couleurOrangeFonce();
    static const QColor& couleurOrangeClair();
    static const QColor& couleurOrangeTresClair();
    static const QColor& couleurRougeClair();
    static const QColor& couleurRougeTresClair();
    static const QColor& couleurVertFonce();
    static const QColor& couleurVertClair();
    static const QColor& couleurVertMoyen();
    static const QColor& couleurVertUltraClair();
    static const QColor& couleurVertTransparence80();
    static const QColor& couleurVertTransparence50();
    static const QColor& couleurVertTransparence30();
    static const QColor& couleurVertTransparence05();
    static const QColor& couleurVioletFonce();
    static const QColor& couleurVioletClair();
    static const QColor& couleurVioletTresClair();
    static const QColor& couleurNoirTransparence20();
    static const QColor& couleurNoirTransparence60();
    static const QColor& couleurBlancTransparence20();

    static StyleBoutonIcone styleBoutonAjout();
    static StyleBoutonIcone styleBoutonSuppression();
    static StyleBoutonIcone styleBoutonGroupes();
    static StyleBoutonIcone styleBoutonReorganisation();
    static StyleBoutonIcone styleBoutonCaracteristiques();
    static StyleBoutonIcone styleBoutonDesactive();

    // A copy of the style with a 32 × 32 minimum size and a tap target shrunk to the button.
    static StyleBoutonIcone compacterBouton(StyleBoutonIcone style);

    // "2024-03-05T07:08:09.123" → "2024-03-05 07:08:09"; a date alone gets 00:00:00; a time
    // with Z or an offset is shown in UTC; out-of-range fields carry over as the shop's dates
    // do. A text that is not such a date comes back unchanged.
    static QString formaterDateSimple(const QString& date);
};
