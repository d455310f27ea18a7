#pragma once
// The feature values of one product: per feature, one of its existing values or a custom text.
// The features and their values come from the feature state holder (a loaded state keeps the
// choice made so far); the dialog writes nothing.
//
//     const QList<CaracteristiqueProduit> initiales = produit.caracteristiques;
//     const std::optional<QList<CaracteristiqueProduit>> choix =
//         co_await DialogSelectionFeatures::demander(page, bloc, initiales);
//   (arguments named first: GCC 12 destroys a braced temporary inside co_await twice)
#include "entites/declinaison_produit.h"
#include "entites/groupe_caracteristique.h"
#include "presentation/blocs/caracteristiques_state.h"
#include "presentation/screens/declinaisons/dialog_selection_valeurs.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <memory>
#include <optional>

class CaracteristiquesBloc;
class QLabel;
class QLineEdit;

class DialogSelectionFeatures : public DialogSelectionValeurs {
    Q_OBJECT
public:
    DialogSelectionFeatures(std::shared_ptr<CaracteristiquesBloc> bloc,
                            QList<CaracteristiqueProduit> caracteristiquesInitiales, QWidget* parent = nullptr);

    // Opens the dialog over `parent` (open(), not exec()) and answers once it is closed: the
    // features holding a value or a text, in the order they entered the choice; nothing when
    // closed without validating.
    static QCoro::Task<std::optional<QList<CaracteristiqueProduit>>> demander(
        QWidget* parent, std::shared_ptr<CaracteristiquesBloc> bloc, QList<CaracteristiqueProduit> caracteristiquesInitiales);

    QList<CaracteristiqueProduit> caracteristiquesSelectionnees() const;
    QWidget* carte(qint64 idCaracteristique) const;
    // The card's existing values (none when the feature has none) and its custom text.
    QComboBox* listeValeurs(qint64 idCaracteristique) const;
    QLineEdit* champPersonnalise(qint64 idCaracteristique) const;

protected:
    void _remplir(QVBoxLayout* cartes, QVBoxLayout* ajout) override;
    void _validerEtFermer() override;

private:
    // An existing value (id not 0), a custom text (id 0 or none), or nothing yet.
    struct Entree {
        std::optional<qint64> idValeur;
        std::optional<QString> valeurTexte;
        bool aValeurExistante() const { return idValeur.value_or(0) != 0; }
    };

    void _appliquerEtat(const CaracteristiquesState& etat);
    void _separerGroupes();
    QWidget* _construireCarteCaracteristique(const GroupeCaracteristique& caracteristique);
    Entree* _entree(qint64 id);
    void _retirer(qint64 id);
    // The adding drop-down follows the choice without drawing the cards again (the custom
    // text being typed keeps its focus).
    void _actualiserListeAjout();
    void _remplirListeAjout(QComboBox* liste, QLabel* entete);
    void _saisirPersonnalise(qint64 id, const QString& texte);

    std::shared_ptr<CaracteristiquesBloc> _bloc;
    QList<std::pair<qint64, Entree>> _selection;
    QList<GroupeCaracteristique> _caracteristiques;
    QList<GroupeCaracteristique> _actives;
    QList<GroupeCaracteristique> _disponibles;
    int _compteurDropdown = 0;
    // The custom text of each feature whose card was drawn: it outlives the redraws.
    QMap<qint64, QString> _textesPersonnalises;
    std::optional<QList<CaracteristiqueProduit>> _resultat;
};
