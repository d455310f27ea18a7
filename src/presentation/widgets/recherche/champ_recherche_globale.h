#pragma once
// The global search field of the status bar: it searches the local store (never the shop) for
// categories and products, shows the hits in a panel that opens above it, and opens the chosen
// one on the products page through the navigation forwarders. Keys while the panel is open:
// Down and Up move the selection (wrapping), Enter opens it, Escape closes; Tab reaches the
// banner's button. When the local catalogue is not known to be complete, the panel offers a
// full synchronisation of the products.
#include "presentation/widgets/recherche/resultat_recherche.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

class IndicateurRotatif;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

class ChampRechercheGlobale : public QWidget {
    Q_OBJECT
public:
    explicit ChampRechercheGlobale(QWidget* parent = nullptr);
    ~ChampRechercheGlobale() override;

    // 100 ms later, gives the keyboard focus to the living search field, if any.
    static void demanderFocus();

    // The option keys in the order of the options panel, with their defaults.
    static QList<QPair<QString, bool>> optionsParDefaut();

    QLineEdit* champTexte() const { return _champ; }
    QToolButton* boutonOptions() const { return _boutonOptions; }
    const QList<ResultatRecherche>& resultats() const { return _resultats; }
    int indexSelectionne() const { return _indexSelectionne; }
    bool rechercheEnCours() const { return _rechercheEnCours; }
    bool bandeauAffiche() const { return _bandeau; }
    bool synchronisationEnCours() const { return _synchronisation; }
    const QHash<QString, bool>& options() const { return _options; }
    // The panels while shown.
    QFrame* panneauResultats() const { return _panneauResultats; }
    QFrame* panneauOptions() const { return _panneauOptions; }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    QCoro::Task<> _lancerRecherche();
    bool _gererToucheClavier(int touche);
    void _definirRecherche(bool enCours);

    void _afficherOverlay();
    void _fermerOverlay();
    void _mettreAJourOverlay();
    QWidget* _construireListeResultats();
    QWidget* _construireElementResultat(int index);
    void _construireBandeauCacheVide();
    int _hauteurPanneauResultats();
    void _placerPanneau(QFrame* panneau, int decalageDroite, int largeur, int hauteur, double echelle);
    void _selectionnerResultat(ResultatRecherche resultat);

    void _afficherMenuOptions();
    void _fermerOverlayOptions();
    QWidget* _construireContenuOptions();

    QCoro::Task<> _declencherSynchronisation();

    QLineEdit* _champ;
    QToolButton* _boutonOptions;
    QLabel* _iconeRecherche;
    IndicateurRotatif* _rotatif;

    QPointer<QWidget> _calqueResultats;
    QPointer<QFrame> _panneauResultats;
    QPointer<QWidget> _bandeauResultats;
    QPointer<QScrollArea> _defilementResultats;
    QList<QPointer<QWidget>> _lignes;
    int _hauteurResultats = 0;
    QVariantAnimation* _animationController;

    QPointer<QWidget> _calqueOptions;
    QPointer<QFrame> _panneauOptions;
    int _hauteurOptions = 0;
    QVariantAnimation* _animationControllerOptions;

    QList<ResultatRecherche> _resultats;
    bool _rechercheEnCours = false;
    int _indexSelectionne = -1;
    bool _bandeau = false;
    bool _synchronisation = false;
    QString _texteProgression;
    QHash<QString, bool> _options;
};
