#pragma once
// The colour picker of attribute values: a preview, a hexadecimal field and three sliders
// (hue, saturation, lightness) that follow each other. It writes nothing: it hands the chosen
// colour to whoever opened it. Every colour it hands out is opaque.
//
//     const QColor initiale = SelecteurCouleur::hexVersCouleur(texte);
//     const std::optional<QColor> choisie = co_await SelecteurCouleur::afficher(this, initiale);
#include <QColor>
#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class GlissiereDegrade;
class QLabel;
class QLineEdit;
class QPushButton;

// Hue in degrees (0 to 360), saturation and lightness from 0 to 1.
struct CouleurTsl {
    double teinte = 0;
    double saturation = 0;
    double luminosite = 0;
};

class SelecteurCouleur : public QWidget {
    Q_OBJECT
public:
    SelecteurCouleur(const QColor& couleurInitiale, std::function<void(QColor, QString)> onCouleurValidee,
                     std::function<void()> onAnnule, QWidget* parent = nullptr);

    // Opens the picker in a modal dialog over `parent`; the validated colour, or none when the
    // dialog is closed any other way.
    static QCoro::Task<std::optional<QColor>> afficher(QWidget* parent, QColor couleurInitiale);

    // "#" and the red, green and blue bytes in upper-case hexadecimal; the alpha is dropped.
    static QString couleurVersHex(const QColor& couleur);
    // Every "#" removed, six hexadecimal digits (either case) give that opaque colour; any other
    // text gives white.
    static QColor hexVersCouleur(const QString& texte);
    // Our own conversions: the toolkit answers a hue of -1 for greys where 0 is wanted, and
    // each 8-bit channel is rounded to the nearest.
    static CouleurTsl versTsl(const QColor& couleur);
    static QColor depuisTsl(const CouleurTsl& tsl);

    const QColor& couleurSelectionnee() const { return _couleurSelectionnee; }
    const CouleurTsl& tsl() const { return _tsl; }
    QLineEdit* champHex() const { return _hex; }
    GlissiereDegrade* glissiereTeinte() const { return _teinte; }
    GlissiereDegrade* glissiereSaturation() const { return _saturation; }
    GlissiereDegrade* glissiereLuminosite() const { return _luminosite; }

    static constexpr const char* nomBoutonValider = "validerCouleur";
    static constexpr const char* nomBoutonAnnuler = "annulerCouleur";

private:
    void _onHexChange(const QString& texte);
    void _onGlissiereChange();
    void _mettreAJourHSL(const QColor& couleur);
    // The preview, the sliders' positions and their gradients from the state.
    void _redessiner();

    std::function<void(QColor, QString)> _onCouleurValidee;
    QColor _couleurSelectionnee;
    CouleurTsl _tsl;
    QLabel* _apercu;
    QLineEdit* _hex;
    GlissiereDegrade* _teinte;
    GlissiereDegrade* _saturation;
    GlissiereDegrade* _luminosite;
};
