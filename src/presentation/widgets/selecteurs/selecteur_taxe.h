#pragma once
// The tax rules group of a new product: a list of the shop's groups after "no tax" (0). It
// keeps no choice of its own: it shows the owner's id and reports the entry chosen. An id that
// no loaded group has leaves the list without a current entry, with a placeholder that names
// the id, until the user picks one.
//
//     auto* taxe = new SelecteurTaxe(_idGroupeTaxes, [this](int id) { _idGroupeTaxes = id; });
#include "entites/groupe_taxes.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class GestionnaireConfiguration;
class QComboBox;
class QLabel;

class SelecteurTaxe : public QWidget {
    Q_OBJECT
public:
    SelecteurTaxe(std::optional<int> idGroupeTaxes, std::function<void(int)> onGroupeTaxesChange, QWidget* parent = nullptr);

    static constexpr int largeur = 300;

    // The owner's id after a change (none or 0: no tax).
    void definirIdGroupeTaxes(std::optional<int> idGroupeTaxes);

    bool enChargement() const { return _chargement; }
    const QList<GroupeTaxes>& groupes() const { return _groupes; }
    QComboBox* liste() const { return _liste; }
    // The error shown in place of the list, empty when none.
    QString texteErreur() const;

protected:
    void changeEvent(QEvent* evenement) override;

private:
    QCoro::Task<> _chargerGroupesTaxes();
    void _remplirListe();
    // The texts of the list's own entries: "no tax" and the placeholder of an unknown id.
    void _traduireListe();
    void _redessiner();

    std::shared_ptr<GestionnaireConfiguration> _configuration;
    std::optional<int> _idGroupeTaxes;
    std::function<void(int)> _onGroupeTaxesChange;
    QList<GroupeTaxes> _groupes;
    bool _chargement = true;
    bool _enErreur = false;
    QWidget* _ligneChargement;
    QLabel* _libelleChargement;
    QLabel* _libelleErreur;
    QComboBox* _liste;
};
