#include "presentation/widgets/selecteurs/selecteur_taxe.h"

#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "services/core/gestionnaire_configuration.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

SelecteurTaxe::SelecteurTaxe(std::optional<int> idGroupeTaxes, std::function<void(int)> onGroupeTaxesChange, QWidget* parent)
    : QWidget(parent),
      _configuration(obtenirInstance<GestionnaireConfiguration>()),
      _idGroupeTaxes(idGroupeTaxes),
      _onGroupeTaxesChange(std::move(onGroupeTaxesChange)),
      _ligneChargement(new QWidget),
      _libelleErreur(new QLabel),
      _liste(new QComboBox)
{
    setFixedWidth(largeur);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);

    auto* rangee = new QHBoxLayout(_ligneChargement);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->addWidget(new IndicateurRotatif(QColor(0x32, 0x82, 0xDC), 16, 2));
    rangee->addWidget(new QLabel(traduire(QStringLiteral("commun.chargement"))), 1);
    colonne->addWidget(_ligneChargement);

    _libelleErreur->setStyleSheet(QStringLiteral("color: #E53935;"));
    _libelleErreur->setTextFormat(Qt::PlainText);
    colonne->addWidget(_libelleErreur);

    _liste->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _liste->setMinimumContentsLength(10);
    _liste->view()->setTextElideMode(Qt::ElideRight);
    connect(_liste, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        _onGroupeTaxesChange(_liste->itemData(index).toInt());
    });
    colonne->addWidget(_liste);

    _redessiner();
    demarrerDetache(_chargerGroupesTaxes());
}

void SelecteurTaxe::definirIdGroupeTaxes(std::optional<int> idGroupeTaxes)
{
    _idGroupeTaxes = idGroupeTaxes;
    _remplirListe();
}

QCoro::Task<> SelecteurTaxe::_chargerGroupesTaxes()
{
    QPointer<SelecteurTaxe> moi(this);
    _chargement = true;
    _erreur.reset();
    _redessiner();
    const std::shared_ptr<GestionnaireConfiguration> configuration = _configuration;
    try {
        const QList<GroupeTaxes> groupes = co_await configuration->obtenirGroupesTaxes();
        if (!moi)
            co_return;
        _groupes = groupes;
        _chargement = false;
    } catch (...) {
        if (moi) {
            _erreur = traduire(QStringLiteral("commun.erreur_chargement"));
            _chargement = false;
        }
    }
    if (moi) {
        _remplirListe();
        _redessiner();
    }
}

void SelecteurTaxe::_remplirListe()
{
    _liste->clear();
    _liste->addItem(traduire(QStringLiteral("commun.aucune_taxe")), 0);
    QFont italique = _liste->font();
    italique.setItalic(true);
    _liste->setItemData(0, italique, Qt::FontRole);
    for (const GroupeTaxes& groupe : std::as_const(_groupes))
        _liste->addItem(groupe.nom, static_cast<int>(groupe.id));
    const int id = _idGroupeTaxes.value_or(0);
    const int index = _liste->findData(id);
    _liste->setPlaceholderText(index < 0 ? traduire(QStringLiteral("commun.groupe_taxes_introuvable"), {{QStringLiteral("id"), id}})
                                         : QString());
    _liste->setCurrentIndex(index);
}

void SelecteurTaxe::_redessiner()
{
    _ligneChargement->setVisible(_chargement);
    _libelleErreur->setText(_erreur.value_or(QString()));
    _libelleErreur->setVisible(!_chargement && _erreur.has_value());
    _liste->setVisible(!_chargement && !_erreur.has_value());
}
