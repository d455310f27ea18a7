/*
 * Offers the shop's tax rules groups in a combo box, with a spinner line while they load and an
 * error line if that fails. The constructor builds all three and starts the coroutine that fetches
 * the groups, after which the list is filled and the right part shown. The id to show comes from
 * the owner, at construction or through a later setter that refills the list, and a choice goes
 * back through the callback. Filling and translating are separate steps, so a change of interface
 * language rewrites the texts without touching the entries or the current one.
 */
#include "presentation/widgets/selecteurs/selecteur_taxe.h"

#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "services/core/gestionnaire_configuration.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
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
      _libelleChargement(new QLabel(traduire(QStringLiteral("commun.chargement")))),
      _libelleErreur(new QLabel),
      _liste(new QComboBox)
{
    setFixedWidth(largeur);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);

    auto* rangee = new QHBoxLayout(_ligneChargement);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->addWidget(new IndicateurRotatif(QColor(0x32, 0x82, 0xDC), 16, 2));
    rangee->addWidget(_libelleChargement, 1);
    colonne->addWidget(_ligneChargement);

    _libelleErreur->setStyleSheet(QStringLiteral("color: #E53935;"));
    _libelleErreur->setTextFormat(Qt::PlainText);
    colonne->addWidget(_libelleErreur);

    // The width hint follows a minimum of 10 characters and not the longest group name, so a long
    // name cannot push the list past the fixed width; the popup elides it instead.
    _liste->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _liste->setMinimumContentsLength(10);
    _liste->view()->setTextElideMode(Qt::ElideRight);
    // activated comes from user choices alone, so setting the index from code in _remplirListe
    // does not call the owner back.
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
    // Safe to call before the load ends: the list then holds just the "no tax" entry and is filled
    // again when the groups arrive.
    _remplirListe();
}

QCoro::Task<> SelecteurTaxe::_chargerGroupesTaxes()
{
    QPointer<SelecteurTaxe> moi(this);
    _chargement = true;
    _enErreur = false;
    _redessiner();
    // A local share of the manager keeps it alive during the wait, even if this widget and its
    // member are destroyed meanwhile.
    const std::shared_ptr<GestionnaireConfiguration> configuration = _configuration;
    try {
        const QList<GroupeTaxes> groupes = co_await configuration->obtenirGroupesTaxes();
        if (!moi)
            co_return;
        _groupes = groupes;
        _chargement = false;
    } catch (...) {
        if (moi) {
            _enErreur = true;
            _chargement = false;
        }
    }
    // Both outcomes meet here; a widget that died during the wait is left alone.
    if (moi) {
        _remplirListe();
        _redessiner();
    }
}

void SelecteurTaxe::_remplirListe()
{
    _liste->clear();
    // The value 0 marks "no tax". Its text stays empty here because _traduireListe writes it, at
    // the end of the fill and at each language change.
    _liste->addItem(QString(), 0);
    QFont italique = _liste->font();
    italique.setItalic(true);
    _liste->setItemData(0, italique, Qt::FontRole);
    for (const GroupeTaxes& groupe : std::as_const(_groupes))
        _liste->addItem(groupe.nom, static_cast<int>(groupe.id));
    // The first entry added becomes current by itself, so the index is set explicitly. With groups
    // 3 and 5 and an id of 7, findData gives -1, which leaves no current entry and lets the
    // placeholder show.
    _liste->setCurrentIndex(_liste->findData(_idGroupeTaxes.value_or(0)));
    _traduireListe();
}

void SelecteurTaxe::_traduireListe()
{
    // A language change can arrive before the first fill, when there is no entry 0 to rename.
    if (_liste->count() == 0)
        return;
    _liste->setItemText(0, traduire(QStringLiteral("commun.aucune_taxe")));
    const int id = _idGroupeTaxes.value_or(0);
    _liste->setPlaceholderText(_liste->findData(id) < 0
                                   ? traduire(QStringLiteral("commun.groupe_taxes_introuvable"), {{QStringLiteral("id"), id}})
                                   : QString());
}

QString SelecteurTaxe::texteErreur() const
{
    return _enErreur ? traduire(QStringLiteral("commun.erreur_chargement")) : QString();
}

void SelecteurTaxe::changeEvent(QEvent* evenement)
{
    if (evenement->type() == QEvent::LanguageChange) {
        _libelleChargement->setText(traduire(QStringLiteral("commun.chargement")));
        _traduireListe();
        // Rewrites the error text too, which is looked up at each drawing. Group names are shop
        // data and stay as loaded.
        _redessiner();
    }
    QWidget::changeEvent(evenement);
}

void SelecteurTaxe::_redessiner()
{
    _ligneChargement->setVisible(_chargement);
    _libelleErreur->setText(texteErreur());
    _libelleErreur->setVisible(!_chargement && _enErreur);
    _liste->setVisible(!_chargement && !_enErreur);
}
