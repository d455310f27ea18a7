#pragma once
// The mass actions of the products grid: which rows they act on (the target dialog, when
// combination rows are selected), the dialog that collects the action's parameters (a price
// change, on or off, a new set of categories), and the price arithmetic the page applies to
// each product or combination, to the cent.
//
//     const std::optional<QVariantMap> resultat = co_await DialogActionsMasse::demander(page, parametres);
#include "config/enumerations.h"
#include "presentation/widgets/dialogs/dialog_fermeture_unique.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QVariantMap>
#include <memory>
#include <optional>

class CategorieBloc;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

struct ParametresActionsMasse {
    TypeActionMasse typeAction = TypeActionMasse::modifierPrix;
    int nombreElements = 0;
    // Only for the category action.
    std::shared_ptr<CategorieBloc> categorieBloc{};
    std::optional<CibleActionMasse> cible{};
    QList<qint64> idsCategoriesActuelles{};
    std::optional<qint64> categorieDefaut{};
};

// The price arithmetic of the mass actions.
class CalculsActionMasse {
public:
    CalculsActionMasse() = delete;
    // To the cent, halves away from zero.
    static double arrondirCentimes(double valeur);
    // The shortest decimal text with at least one digit after the point: "12.5", "10.0".
    static QString texte(double valeur);
    // A product's new price excluding taxes, never below 0, to the cent.
    static double nouveauPrixProduit(double prix, double valeur, bool pourcentage, bool augmenter, bool fixerA);
    // A combination's new price impact (may be negative), to the cent: a percentage applies to
    // the combination's full price.
    static double nouvelImpact(double prix, double impact, double valeur, bool pourcentage, bool augmenter, bool fixerA,
                               bool saisieTotal);
};

class DialogActionsMasse : public DialogFermetureUnique {
    Q_OBJECT
public:
    explicit DialogActionsMasse(ParametresActionsMasse parametres, QWidget* parent = nullptr);

    // Opens the dialog and answers its result map, nothing when cancelled.
    static QCoro::Task<std::optional<QVariantMap>> demander(QWidget* parent, ParametresActionsMasse parametres);
    // The target of the action when combination rows are selected: the first form offers the
    // products of the combination rows or the combinations, the second (product rows too) all
    // the products or the combinations alone. Nothing when cancelled.
    static QCoro::Task<std::optional<CibleActionMasse>> demanderCible(QWidget* parent, bool avecLignesProduits,
                                                                     int nombreProduits, int nombreDeclinaisons,
                                                                     int nombreLignesProduits);

    const std::optional<QVariantMap>& resultat() const { return _resultat; }
    bool peutValider() const;

    static constexpr const char* nomValeur = "valeurActionMasse";
    static constexpr const char* nomAppliquer = "boutonAppliquerMasse";
    static constexpr const char* nomAnnuler = "boutonAnnulerMasse";

private:
    QWidget* _construirePrix();
    QWidget* _construireActivation();
    QWidget* _construireCategories();
    void _actualiser();
    QVariantMap _valider() const;

    ParametresActionsMasse _parametres;
    TypeModificationPrix _typeModification = TypeModificationPrix::pourcentage;
    SensModificationPrix _sensModification = SensModificationPrix::augmenter;
    ModeSaisiePrixDeclinaison _modeSaisie = ModeSaisiePrixDeclinaison::impact;
    bool _activer = true;
    QList<qint64> _idsCategories;
    std::optional<qint64> _idCategorieDefaut;
    std::optional<QVariantMap> _resultat;

    QButtonGroup* _groupeType = nullptr;
    QButtonGroup* _groupeSens = nullptr;
    QWidget* _boutonFixerA = nullptr;
    QWidget* _blocModeSaisie = nullptr;
    QLabel* _infoModeSaisie = nullptr;
    QLabel* _libelleValeur = nullptr;
    QLineEdit* _valeur = nullptr;
    QLabel* _suffixe = nullptr;
    QPushButton* _appliquer = nullptr;
};
