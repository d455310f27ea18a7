#include "presentation/widgets/selecteurs/dialog_selection_categorie_arbre.h"

#include "plateforme/attente_fermeture.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_configuration.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QColor bleu(0x32, 0x82, 0xDC);
const QColor teinte(0x32, 0x82, 0xDC, 26);
const QColor gris(0x75, 0x75, 0x75);
const QColor grisClair(0xBD, 0xBD, 0xBD);

enum Colonne { colonneNom = 0, colonneDefaut = 1, colonneEnfants = 2 };

// The pages of the body.
enum Page { pageChargement = 0, pageVide = 1, pageArbre = 2 };

void trierParPosition(QList<Categorie>& categories)
{
    std::stable_sort(categories.begin(), categories.end(),
                     [](const Categorie& a, const Categorie& b) { return a.position < b.position; });
}

} // namespace

DialogSelectionCategorieArbre::DialogSelectionCategorieArbre(ParametresSelectionCategorie parametres, QWidget* parent)
    : DialogFermetureUnique(parent),
      _parametres(std::move(parametres)),
      _titre(new QLabel),
      _compte(new QLabel),
      _fermer(new QToolButton),
      _corps(new QStackedWidget),
      _texteVide(new QLabel),
      _arbre(new QTreeView),
      _modele(new QStandardItemModel(this)),
      _annuler(new QPushButton),
      _valider(new QPushButton)
{
    setModal(true);
    resize(largeur, hauteur);
    auto* colonne = new QVBoxLayout(this);

    auto* entete = new QHBoxLayout;
    auto* dossier = new QLabel;
    dossier->setPixmap(Pictogrammes::icone(Pictogramme::dossier, bleu).pixmap(24, 24));
    entete->addWidget(dossier);
    QFont police = _titre->font();
    police.setBold(true);
    police.setPointSizeF(police.pointSizeF() * 1.2);
    _titre->setFont(police);
    entete->addWidget(_titre, 1);
    QToolButton* fermer = _fermer;
    fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, gris));
    fermer->setAutoRaise(true);
    fermer->setObjectName(QStringLiteral("boutonFermer"));
    connect(fermer, &QToolButton::clicked, this, &QDialog::reject);
    entete->addWidget(fermer);
    colonne->addLayout(entete);

    _compte->setObjectName(QStringLiteral("compteSelection"));
    _compte->setStyleSheet(QStringLiteral("color: #757575;"));
    _compte->setVisible(_parametres.multiple);
    colonne->addWidget(_compte);
    auto* trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setFrameShadow(QFrame::Sunken);
    colonne->addWidget(trait);

    auto* chargement = new QWidget;
    auto* centreChargement = new QVBoxLayout(chargement);
    centreChargement->addWidget(new IndicateurRotatif(bleu, 32, 3), 0, Qt::AlignCenter);
    _corps->insertWidget(pageChargement, chargement);
    auto* vide = new QWidget;
    auto* centreVide = new QVBoxLayout(vide);
    centreVide->addStretch();
    auto* grandDossier = new QLabel;
    grandDossier->setPixmap(Pictogrammes::icone(Pictogramme::dossier, grisClair).pixmap(64, 64));
    centreVide->addWidget(grandDossier, 0, Qt::AlignHCenter);
    _texteVide->setStyleSheet(QStringLiteral("color: #757575;"));
    centreVide->addWidget(_texteVide, 0, Qt::AlignHCenter);
    centreVide->addStretch();
    _corps->insertWidget(pageVide, vide);

    _arbre->setModel(_modele);
    _arbre->setHeaderHidden(true);
    _arbre->setIndentation(30);
    _arbre->setUniformRowHeights(true);
    _arbre->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The choice is drawn by the rows' tint; the focus frame shows the current row.
    _arbre->setSelectionMode(QAbstractItemView::NoSelection);
    _arbre->setTextElideMode(Qt::ElideRight);
    _arbre->installEventFilter(this);
    _corps->insertWidget(pageArbre, _arbre);
    colonne->addWidget(_corps, 1);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    _annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    _annuler->setVisible(_parametres.multiple);
    _annuler->setAutoDefault(false);
    connect(_annuler, &QPushButton::clicked, this, &QDialog::reject);
    boutons->addWidget(_annuler);
    _valider->setObjectName(QStringLiteral("boutonValider"));
    _valider->setAutoDefault(false);
    _valider->setStyleSheet(QStringLiteral("QPushButton { background-color: #3282DC; color: white; padding: 6px 14px; }"
                                           "QPushButton:disabled { background-color: #BDBDBD; }"));
    connect(_valider, &QPushButton::clicked, this, &DialogSelectionCategorieArbre::_validerSelection);
    boutons->addWidget(_valider);
    colonne->addLayout(boutons);

    connect(_arbre, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        const qint64 id = index.data(roleId).toLongLong();
        if (!_parametres.multiple) {
            _categorieSelectionnee = id;
            _validerSelection();
        } else if (index.column() == colonneDefaut) {
            if (_idsSelectionnees.contains(id))
                _definirCategorieDefaut(id);
        } else {
            _gererClicCategorie(id);
        }
    });

    // Moving through the tree in single mode moves the choice: Enter takes the row in focus.
    connect(_arbre->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& courant) {
        if (_parametres.multiple || _reconstruction || !courant.isValid())
            return;
        const qint64 id = courant.data(roleId).toLongLong();
        if (_categorieSelectionnee != id) {
            _categorieSelectionnee = id;
            _appliquerSelection();
        }
    });

    _retraduire();
    _initialiser();
}

QCoro::Task<std::optional<QVariant>> DialogSelectionCategorieArbre::demander(QWidget* parent,
                                                                             ParametresSelectionCategorie parametres)
{
    auto* dialogue = new DialogSelectionCategorieArbre(std::move(parametres), parent);
    dialogue->open();
    dialogue->_arbre->setFocus();
    // Destroyed before it answers (its window goes first): nothing chosen.
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    if (!resultat)
        co_return std::nullopt;
    std::optional<QVariant> reponse;
    if (*resultat == QDialog::Accepted && dialogue->_resultat.isValid())
        reponse = dialogue->_resultat;
    dialogue->deleteLater();
    co_return reponse;
}

void DialogSelectionCategorieArbre::_initialiser()
{
    _categorieSelectionnee = _parametres.categorieSelectionnee;
    _idsSelectionnees = _parametres.idsSelectionnees;
    _idCategorieDefaut = _parametres.idCategorieDefaut;
    _idLangue = obtenirInstance<GestionnaireConfiguration>()->lireIdLangueSelectionnee();
    _appliquerSelection();

    CategorieBloc& bloc = *_parametres.bloc;
    // Every loaded state while the dialog is open replaces the tree; the choice stays.
    bloc.ecouter(this, [this](const CategorieState& etat) {
        if (const CategoriesChargees* charge = etatCategoriesCharge(etat))
            _chargerCategories(charge->categories);
    });
    if (const CategoriesChargees* charge = etatCategoriesCharge(bloc.etat())) {
        _chargerCategories(charge->categories);
    } else {
        _construireArbre();
        bloc.add(ChargerCategories{});
    }
}

void DialogSelectionCategorieArbre::_chargerCategories(const QList<Categorie>& categories)
{
    _categories = categories;
    _chargement = false;
    _preselectionnerAccueilSiVide();
    _construireArbre();
}

void DialogSelectionCategorieArbre::_preselectionnerAccueilSiVide()
{
    if (_parametres.multiple || _categorieSelectionnee.value_or(0) != 0)
        return;
    const QList<Categorie> racines = _obtenirCategoriesRacines();
    if (!racines.isEmpty())
        _categorieSelectionnee = racines.first().idCategorie;
}

QList<Categorie> DialogSelectionCategorieArbre::_obtenirCategoriesRacines() const
{
    QList<Categorie> racines;
    for (const Categorie& c : _categories) {
        if (c.niveauProfondeur == 1 && !_parametres.idsExclus.contains(c.idCategorie))
            racines.append(c);
    }
    trierParPosition(racines);
    return racines;
}

QHash<qint64, QList<const Categorie*>> DialogSelectionCategorieArbre::_grouperEnfantsParParent() const
{
    // One pass over the list, then one sort per parent: at 20,000 categories a scan of the whole
    // list for each node's children took seconds.
    QHash<qint64, QList<const Categorie*>> enfants;
    for (const Categorie& c : _categories) {
        if (c.idParent != c.idCategorie && !_parametres.idsExclus.contains(c.idCategorie))
            enfants[c.idParent].append(&c);
    }
    for (QList<const Categorie*>& freres : enfants)
        std::stable_sort(freres.begin(), freres.end(),
                         [](const Categorie* a, const Categorie* b) { return a->position < b->position; });
    return enfants;
}

void DialogSelectionCategorieArbre::_construireArbre()
{
    if (_chargement) {
        _corps->setCurrentIndex(pageChargement);
        return;
    }
    if (_categories.isEmpty()) {
        _corps->setCurrentIndex(pageVide);
        return;
    }
    // The current row and the focus survive the rebuild.
    const QModelIndex courant = _arbre->currentIndex();
    const std::optional<qint64> idCourant =
        courant.isValid() ? std::optional<qint64>(courant.data(roleId).toLongLong()) : std::nullopt;
    const bool avaitFocus = _arbre->hasFocus();

    _reconstruction = true;
    _modele->clear();
    _modele->setColumnCount(3);
    // Each id placed once: damaged parent links cannot loop.
    QSet<qint64> places;
    const QHash<qint64, QList<const Categorie*>> enfants = _grouperEnfantsParParent();
    for (const Categorie& racine : _obtenirCategoriesRacines()) {
        if (places.contains(racine.idCategorie))
            continue;
        places.insert(racine.idCategorie);
        const QList<QStandardItem*> ligne = _construireLigne(racine, true);
        _modele->appendRow(ligne);
        for (const Categorie* enfant : enfants.value(racine.idCategorie))
            _construireNoeudRecursif(ligne.first(), *enfant, enfants, places);
    }
    _arbre->header()->setStretchLastSection(false);
    _arbre->header()->setSectionResizeMode(colonneNom, QHeaderView::Stretch);
    _arbre->header()->setSectionResizeMode(colonneDefaut, QHeaderView::ResizeToContents);
    _arbre->header()->setSectionResizeMode(colonneEnfants, QHeaderView::ResizeToContents);
    _arbre->setColumnHidden(colonneDefaut, !_parametres.multiple);
    _appliquerSelection();
    _corps->setCurrentIndex(pageArbre);

    std::optional<qint64> cible = idCourant;
    if (!cible)
        cible = _parametres.multiple ? _idCategorieDefaut : _categorieSelectionnee;
    QModelIndex index = cible ? _indexDe(*cible) : QModelIndex();
    if (!index.isValid())
        index = _modele->index(0, colonneNom);
    _arbre->setCurrentIndex(index);
    _reconstruction = false;
    if (avaitFocus)
        _arbre->setFocus();
    // The tree opens fully once drawn, unless the dialog is gone by then.
    QTimer::singleShot(100, this, [this] {
        _arbre->expandAll();
        _arbre->scrollTo(_arbre->currentIndex());
    });
}

void DialogSelectionCategorieArbre::_construireNoeudRecursif(
    QStandardItem* parent, const Categorie& categorie, const QHash<qint64, QList<const Categorie*>>& enfants,
    QSet<qint64>& places)
{
    if (places.contains(categorie.idCategorie))
        return;
    places.insert(categorie.idCategorie);
    const QList<QStandardItem*> ligne = _construireLigne(categorie, false);
    parent->appendRow(ligne);
    for (const Categorie* enfant : enfants.value(categorie.idCategorie))
        _construireNoeudRecursif(ligne.first(), *enfant, enfants, places);
    // The pill counts the children as the tree shows them.
    if (const int enfants = ligne.first()->rowCount(); enfants > 0)
        ligne.at(colonneEnfants)->setText(QString::number(enfants));
}

QList<QStandardItem*> DialogSelectionCategorieArbre::_construireLigne(const Categorie& categorie, bool racine)
{
    auto* nom = new QStandardItem(categorie.lireNom(_idLangue));
    nom->setToolTip(nom->text());
    if (racine)
        nom->setIcon(Pictogrammes::icone(Pictogramme::accueil, gris));
    auto* defaut = new QStandardItem;
    auto* enfants = new QStandardItem;
    enfants->setForeground(gris);
    enfants->setTextAlignment(Qt::AlignCenter);
    QList<QStandardItem*> ligne{nom, defaut, enfants};
    for (QStandardItem* item : ligne) {
        item->setData(categorie.idCategorie, roleId);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    return ligne;
}

void DialogSelectionCategorieArbre::_gererClicCategorie(qint64 id)
{
    if (_idsSelectionnees.removeOne(id)) {
        if (_idCategorieDefaut == id)
            _idCategorieDefaut = _idsSelectionnees.isEmpty() ? std::nullopt : std::optional<qint64>(_idsSelectionnees.first());
    } else {
        _idsSelectionnees.append(id);
        if (!_idCategorieDefaut)
            _idCategorieDefaut = id;
    }
    _appliquerSelection();
}

void DialogSelectionCategorieArbre::_definirCategorieDefaut(qint64 id)
{
    _idCategorieDefaut = id;
    _appliquerSelection();
}

void DialogSelectionCategorieArbre::_validerSelection()
{
    if (_parametres.multiple) {
        if (_idsSelectionnees.isEmpty())
            return;
        if (!_idCategorieDefaut)
            _idCategorieDefaut = _idsSelectionnees.first();
        _resultat = QVariantMap{{cleIds, QVariant::fromValue(_idsSelectionnees)}, {cleDefaut, *_idCategorieDefaut}};
    } else if (_categorieSelectionnee) {
        _resultat = *_categorieSelectionnee;
    }
    accept();
}

void DialogSelectionCategorieArbre::_appliquerSelection()
{
    for (int ligne = 0; ligne < _modele->rowCount(); ++ligne)
        _appliquerSelection(_modele->item(ligne, colonneNom));
    const int nombre = static_cast<int>(_idsSelectionnees.size());
    _compte->setText(traduire(
        QStringLiteral("commun.categories_selectionnees"),
        {{QStringLiteral("count"), nombre},
         {QStringLiteral("entite"), traduire(nombre > 1 ? QStringLiteral("commun.entites.categorie_pluriel")
                                                         : QStringLiteral("commun.entites.categorie_singulier"))}}));
    _valider->setEnabled(!_parametres.multiple || nombre > 0);
}

void DialogSelectionCategorieArbre::_appliquerSelection(QStandardItem* nom)
{
    const qint64 id = nom->data(roleId).toLongLong();
    const QModelIndex index = nom->index();
    QStandardItem* parent = nom->parent();
    const auto cellule = [&](int colonne) {
        return parent ? parent->child(index.row(), colonne) : _modele->item(index.row(), colonne);
    };
    const bool choisie = _parametres.multiple ? _idCategorieDefaut == id : _categorieSelectionnee == id;
    for (int colonne = colonneNom; colonne <= colonneEnfants; ++colonne)
        cellule(colonne)->setBackground(choisie ? QBrush(teinte) : QBrush());
    QFont police = _arbre->font();
    police.setWeight(choisie ? QFont::DemiBold : QFont::Normal);
    nom->setFont(police);
    nom->setForeground(choisie ? QBrush(bleu) : QBrush());
    if (_parametres.multiple) {
        const bool cochee = _idsSelectionnees.contains(id);
        nom->setData(cochee ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        const QColor couleur = choisie ? bleu : (cochee ? gris : grisClair);
        cellule(colonneDefaut)
            ->setIcon(Pictogrammes::icone(choisie ? Pictogramme::radioCoche : Pictogramme::radioVide, couleur));
        cellule(colonneDefaut)->setToolTip(traduire(QStringLiteral("commun.categorie_par_defaut")));
    }
    for (int enfant = 0; enfant < nom->rowCount(); ++enfant)
        _appliquerSelection(nom->child(enfant, colonneNom));
}

QModelIndex DialogSelectionCategorieArbre::_indexDe(qint64 id) const
{
    const QModelIndexList trouves =
        _modele->match(_modele->index(0, colonneNom), roleId, id, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return trouves.isEmpty() ? QModelIndex() : trouves.first();
}

bool DialogSelectionCategorieArbre::eventFilter(QObject* objet, QEvent* evenement)
{
    if (objet == _arbre && evenement->type() == QEvent::KeyPress) {
        auto* touche = static_cast<QKeyEvent*>(evenement);
        const QModelIndex courant = _arbre->currentIndex();
        if (touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter) {
            _validerSelection();
            return true;
        }
        if (_parametres.multiple && touche->key() == Qt::Key_Space && courant.isValid()) {
            const qint64 id = courant.data(roleId).toLongLong();
            if (touche->modifiers() & Qt::ControlModifier) {
                if (_idsSelectionnees.contains(id))
                    _definirCategorieDefaut(id);
            } else {
                _gererClicCategorie(id);
            }
            return true;
        }
    }
    return QDialog::eventFilter(objet, evenement);
}

void DialogSelectionCategorieArbre::keyPressEvent(QKeyEvent* evenement)
{
    if (evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter) {
        _validerSelection();
        return;
    }
    QDialog::keyPressEvent(evenement);
}

void DialogSelectionCategorieArbre::changeEvent(QEvent* evenement)
{
    if (evenement->type() == QEvent::LanguageChange)
        _retraduire();
    QDialog::changeEvent(evenement);
}

void DialogSelectionCategorieArbre::_retraduire()
{
    const QString titre = traduire(_parametres.multiple ? QStringLiteral("commun.selection_categories")
                                                        : QStringLiteral("commun.placeholder_categorie"));
    setWindowTitle(titre);
    _titre->setText(titre);
    const QString fermer = traduire(QStringLiteral("commun.fermer"));
    _fermer->setToolTip(fermer);
    _fermer->setAccessibleName(fermer);
    _texteVide->setText(traduire(QStringLiteral("categories.aucune_categorie")));
    _annuler->setText(traduire(QStringLiteral("commun.annuler")));
    _valider->setText(traduire(QStringLiteral("commun.valider")));
    _appliquerSelection();
}
