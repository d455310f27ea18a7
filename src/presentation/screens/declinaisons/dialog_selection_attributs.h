#pragma once
// The attribute values of one combination: at most one value per attribute group. The groups
// and their values come from the attribute state holder (each loaded state brings the choice
// back to the starting values); the dialog writes nothing.
//
//     const QList<AttributProduit> initiaux = declinaison.attributs;
//     const std::optional<QList<AttributProduit>> choix =
//         co_await DialogSelectionAttributs::demander(page, bloc, initiaux);
//   (arguments named first: GCC 12 destroys a braced temporary inside co_await twice)
#include "entites/declinaison_produit.h"
#include "entites/groupe_attribut.h"
#include "presentation/blocs/attributs_state.h"
#include "presentation/screens/declinaisons/dialog_selection_valeurs.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class AttributsBloc;

class DialogSelectionAttributs : public DialogSelectionValeurs {
    Q_OBJECT
public:
    // Tries to open a just added group's value list, one per frame.
    static constexpr int tentativesOuverture = 11;

    DialogSelectionAttributs(std::shared_ptr<AttributsBloc> bloc, QList<AttributProduit> attributsInitiaux,
                             QWidget* parent = nullptr);

    // Opens the dialog over `parent` (open(), not exec()) and answers once it is closed: the
    // chosen values in the order their groups entered the choice; nothing when closed without
    // validating.
    static QCoro::Task<std::optional<QList<AttributProduit>>> demander(QWidget* parent, std::shared_ptr<AttributsBloc> bloc,
                                                                       QList<AttributProduit> attributsInitiaux);

    // A swatch's colour: "#" removed, six digits made opaque, then AARRGGBB; grey when it does
    // not read.
    static QColor couleurPastille(const QString& texte);
    // "Taille", or "Taille (Size)" when the public name differs.
    static QString libelleGroupe(const GroupeAttribut& groupe);

    QList<AttributProduit> attributsSelectionnes() const;
    // The value drop-down of an active group's card, none when the card shows no list.
    QComboBox* listeValeurs(qint64 idGroupe) const;
    // The card of an active group.
    QWidget* carte(qint64 idGroupe) const;

protected:
    void _remplir(QVBoxLayout* cartes, QVBoxLayout* ajout) override;
    void _validerEtFermer() override;

private:
    void _appliquerEtat(const AttributsState& etat);
    void _initialiserValeursSelectionnees();
    void _separerGroupes();
    const GroupeAttribut* _groupe(qint64 id) const;
    QWidget* _construireCarteAttribut(const GroupeAttribut& groupe);
    void _ajouterGroupe(qint64 idGroupe);
    void _retirerGroupe(qint64 idGroupe);
    void _scrollerPuisOuvrirDropdown(bool avecValeurs);
    void _ouvrirDropdownAuto(int tentative);

    std::shared_ptr<AttributsBloc> _bloc;
    const QList<AttributProduit> _attributsInitiaux;
    // Group id and its chosen value, in the order the groups entered the choice.
    QList<std::pair<qint64, std::optional<qint64>>> _selection;
    QList<GroupeAttribut> _groupes;
    QList<GroupeAttribut> _groupesActifs;
    QList<GroupeAttribut> _groupesDisponibles;
    int _compteurDropdown = 0;
    std::optional<qint64> _idGroupeAScroller;
    std::optional<qint64> _idGroupeAOuvrir;
    std::optional<QList<AttributProduit>> _resultat;
};
