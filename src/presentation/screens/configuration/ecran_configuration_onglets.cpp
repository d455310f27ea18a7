// The six data tabs of the settings page: columns, cell drawings, highlights, row menus and
// the three choices (working language, default product tax group, selected shop).
#include "presentation/screens/configuration/ecran_configuration.h"

#include "config/exceptions.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/grille/onglet_configuration.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/utils/service_debug.h"

#include <QMenu>
#include <QPainter>
#include <QPushButton>

namespace {

const QColor surlignageConfiguration(0xFFE8F5E8);
const QColor bleuPageConfiguration(0xFF1565C0);
const QColor vertMeilleurConfiguration(0xFF388E3C);
const QString sourceEcranConfiguration = QStringLiteral("ConfigurationScreen");

void peindreIconeConfiguration(QPainter& p, const QRect& zone, Pictogramme icone, const QColor& couleur)
{
    const QRect cible(zone.center().x() - 10, zone.center().y() - 10, 20, 20);
    Pictogrammes::icone(icone, couleur).paint(&p, cible);
}

// The value as text, medium weight.
RenduCellule renduIdentifiantConfiguration()
{
    return {.peindre = [](QPainter& p, const ContexteCellule& c) {
        QFont police = p.font();
        police.setWeight(QFont::Medium);
        p.setFont(police);
        p.drawText(c.zone, Qt::AlignCenter, c.valeur.isNull() ? QString() : c.valeur.toString());
    }};
}

RenduCellule renduDrapeauConfiguration()
{
    return {.peindre = [](QPainter& p, const ContexteCellule& c) {
        const bool vrai = c.valeur.toBool();
        peindreIconeConfiguration(p, c.zone, vrai ? Pictogramme::succes : Pictogramme::annuler,
                                  vrai ? QColor(Qt::darkGreen) : QColor(Qt::red));
    }};
}

RenduCellule renduPixelsConfiguration()
{
    return {.peindre = [](QPainter& p, const ContexteCellule& c) {
        p.setFont(QFont(QStringLiteral("monospace")));
        p.drawText(c.zone, Qt::AlignCenter, c.valeur.toString() + QStringLiteral("px"));
    }};
}

RenduCellule renduTauxConfiguration()
{
    return {.peindre = [](QPainter& p, const ContexteCellule& c) {
        if (c.valeur.isNull()) {
            p.drawText(c.zone, Qt::AlignCenter, QStringLiteral("-"));
            return;
        }
        QFont police = p.font();
        police.setBold(true);
        p.setFont(police);
        p.setPen(bleuPageConfiguration);
        p.drawText(c.zone, Qt::AlignCenter, QLocale().toString(c.valeur.toDouble(), 'g', 6) + QLatin1Char('%'));
    }};
}

// A radio mark, filled on the current choice; a click chooses the row.
RenduCellule renduChoixConfiguration(std::function<bool(const LigneGrille&)> estChoisie,
                                     std::function<void(const LigneGrille&)> choisir)
{
    return {.peindre =
                [estChoisie](QPainter& p, const ContexteCellule& c) {
                    const bool choisie = estChoisie(c.ligne);
                    peindreIconeConfiguration(p, c.zone, choisie ? Pictogramme::radioCoche : Pictogramme::radioVide,
                                              choisie ? bleuPageConfiguration : QColor(Qt::gray));
                },
            .surClic = std::move(choisir)};
}

bool memeIdConfiguration(const QVariant& valeur, const std::optional<qint64>& id)
{
    return id && !valeur.isNull() && valeur.toLongLong() == *id;
}

QVariant optionnelConfiguration(const std::optional<QString>& texte)
{
    return texte.value_or(QString());
}

} // namespace

QWidget* EcranConfiguration::_construireOngletLangues()
{
    QList<LigneGrille> lignes;
    for (const Langue& l : _langues)
        lignes.append({{QStringLiteral("selection"), l.idLangue}, {QStringLiteral("idLang"), l.idLangue},
                       {QStringLiteral("nom"), l.nom}, {QStringLiteral("isoCode"), l.isoCode},
                       {QStringLiteral("codeLangue"), l.languageCode}, {QStringLiteral("active"), l.active},
                       {QStringLiteral("formatDate"), l.dateFormatLite}});
    const std::optional<qint64> choisie = _idLangueSelectionnee;
    const auto estChoisie = [choisie](const LigneGrille& l) { return memeIdConfiguration(l.value(QStringLiteral("idLang")), choisie); };
    QPointer<EcranConfiguration> moi(this);
    const auto choisir = [moi](const LigneGrille& ligne) {
        if (!moi)
            return;
        for (const Langue& l : moi->_langues)
            if (l.idLangue == ligne.value(QStringLiteral("idLang")).toLongLong())
                demarrerDetache(moi->_selectionnerLangue(l));
    };
    OngletConfiguration o;
    o.colonnes = {
        HelperScreen::construireColonne(QStringLiteral("selection"), QString(),
                                        {.width = 60, .minimumWidth = 60, .readOnly = true, .allowSorting = false,
                                         .renderer = renduChoixConfiguration(estChoisie, choisir)}),
        HelperScreen::construireColonne(QStringLiteral("idLang"), traduire(QStringLiteral("commun.colonnes.id")),
                                        {.type = TypeColonne::nombre, .width = 110, .minimumWidth = 60, .readOnly = true,
                                         .renderer = renduIdentifiantConfiguration()}),
        HelperScreen::construireColonne(QStringLiteral("nom"), traduire(QStringLiteral("commun.colonnes.nom")),
                                        {.width = 260, .minimumWidth = 150, .textAlign = Qt::AlignLeft | Qt::AlignVCenter,
                                         .readOnly = true}),
        HelperScreen::construireColonne(QStringLiteral("isoCode"), traduire(QStringLiteral("commun.colonnes.code_iso")),
                                        {.width = 150, .minimumWidth = 80, .readOnly = true}),
        HelperScreen::construireColonne(QStringLiteral("codeLangue"), traduire(QStringLiteral("commun.colonnes.code_langue")),
                                        {.width = 170, .minimumWidth = 80, .readOnly = true}),
        HelperScreen::construireColonne(QStringLiteral("active"), traduire(QStringLiteral("commun.actif")),
                                        {.width = 110, .minimumWidth = 80, .readOnly = true,
                                         .renderer = renduDrapeauConfiguration()}),
        HelperScreen::construireColonne(QStringLiteral("formatDate"), traduire(QStringLiteral("commun.colonnes.format_date")),
                                        {.width = 200, .minimumWidth = 100, .readOnly = true}),
    };
    o.cleCompte = QStringLiteral("configuration.compteur_langues");
    o.numeroGrille = _compteurReconstruction * 10 + langues;
    o.icone = Pictogramme::langue;
    o.infobulleSynchroniser = traduire(QStringLiteral("commun.synchroniser"));
    o.nombre = static_cast<int>(lignes.size());
    o.onSynchroniser = [moi] {
        if (moi)
            moi->_chargerOuSynchroniser(langues, true);
    };
    o.titre = traduire(QStringLiteral("commun.langues"));
    o.rowColorCallback = [estChoisie](const LigneGrille& l) -> std::optional<QColor> {
        return estChoisie(l) ? surlignageConfiguration : QColor(Qt::white);
    };
    o.onLoaded = [estChoisie, lignes](GrilleDonnees* grille) {
        for (int i = 0; i < static_cast<int>(lignes.size()); ++i)
            if (estChoisie(lignes.at(i))) {
                grille->definirCelluleCourante(i, 1);
                return;
            }
    };
    o.onRowSecondaryTap = [moi](const EvenementLigneGrille& e) {
        if (moi)
            moi->_menuLangue(e);
    };
    o.lignes = std::move(lignes);
    return HelperScreen::construireOngletConfiguration(std::move(o));
}

void EcranConfiguration::_menuLangue(const EvenementLigneGrille& e)
{
    const qint64 id = e.valeurs.value(QStringLiteral("idLang")).toLongLong();
    // The working language cannot be chosen again: its row has no menu.
    if (_idLangueSelectionnee == id)
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    HelperScreen::construireActionMenu(menu, Pictogramme::etoile, traduire(QStringLiteral("configuration.definir_langue_par_defaut")),
                                       QStringLiteral("definir"));
    QPointer<EcranConfiguration> moi(this);
    connect(menu, &QMenu::triggered, this, [moi, id](QAction*) {
        if (!moi)
            return;
        for (const Langue& l : moi->_langues)
            if (l.idLangue == id)
                demarrerDetache(moi->_selectionnerLangue(l));
    });
    menu->popup(e.positionGlobale);
}

QCoro::Task<> EcranConfiguration::_selectionnerLangue(Langue langue)
{
    QPointer<EcranConfiguration> moi(this);
    try {
        _configuration->sauvegarderLangueSelectionnee(langue);
    } catch (const std::exception& e) {
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("configuration.erreur_selection_langue"),
                                                            {{QStringLiteral("erreur"), texteErreur(e)}}));
        co_return;
    }
    if (!moi)
        co_return;
    _idLangueSelectionnee = langue.idLangue;
    _reconstruire();
    const QString texte = traduire(QStringLiteral("configuration.langue_selectionnee"), {{QStringLiteral("nom"), langue.nom}});
    HelperScreen::afficherSnackBarInfo(this, texte);
    _debug->info(texte, sourceEcranConfiguration);
}

QWidget* EcranConfiguration::_construireOngletTaxes()
{
    QList<LigneGrille> lignes;
    for (const GroupeTaxes& g : _groupesTaxes)
        lignes.append({{QStringLiteral("selection"), g.id}, {QStringLiteral("idTaxRulesGroup"), g.id},
                       {QStringLiteral("nom"), g.nom}, {QStringLiteral("taux"), g.taux ? QVariant(*g.taux) : QVariant()},
                       {QStringLiteral("active"), g.active}});
    const std::optional<qint64> defaut = _idGroupeTaxeParDefaut;
    const auto estChoisie = [defaut](const LigneGrille& l) {
        return memeIdConfiguration(l.value(QStringLiteral("idTaxRulesGroup")), defaut);
    };
    QPointer<EcranConfiguration> moi(this);
    const auto choisir = [moi](const LigneGrille& ligne) {
        if (!moi)
            return;
        for (const GroupeTaxes& g : moi->_groupesTaxes)
            if (g.id == ligne.value(QStringLiteral("idTaxRulesGroup")).toLongLong())
                demarrerDetache(moi->_selectionnerTaxe(g));
    };
    OngletConfiguration o;
    o.colonnes = {
        HelperScreen::construireColonne(QStringLiteral("selection"), QString(),
                                        {.width = 50, .minimumWidth = 50, .readOnly = true, .allowSorting = false,
                                         .renderer = renduChoixConfiguration(estChoisie, choisir)}),
        // "ID" reads the same in every language.
        HelperScreen::construireColonne(QStringLiteral("idTaxRulesGroup"), QStringLiteral("ID"),
                                        {.type = TypeColonne::nombre, .width = 120, .minimumWidth = 60, .readOnly = true,
                                         .renderer = renduIdentifiantConfiguration()}),
        HelperScreen::construireColonne(QStringLiteral("nom"), traduire(QStringLiteral("commun.colonnes.nom")),
                                        {.width = 350, .minimumWidth = 200, .textAlign = Qt::AlignLeft | Qt::AlignVCenter,
                                         .readOnly = true}),
        HelperScreen::construireColonne(QStringLiteral("taux"), traduire(QStringLiteral("commun.colonnes.taux")),
                                        {.type = TypeColonne::nombre, .width = 130, .minimumWidth = 80, .readOnly = true,
                                         .renderer = renduTauxConfiguration()}),
        HelperScreen::construireColonne(QStringLiteral("active"), traduire(QStringLiteral("commun.actif")),
                                        {.width = 110, .minimumWidth = 80, .readOnly = true,
                                         .renderer = renduDrapeauConfiguration()}),
    };
    o.cleCompte = QStringLiteral("configuration.compteur_taxes");
    o.numeroGrille = _compteurReconstruction * 10 + taxes;
    o.icone = Pictogramme::pourcentage;
    // Left untranslated, as the tab's label.
    o.infobulleSynchroniser = QStringLiteral("Synchroniser");
    o.nombre = static_cast<int>(lignes.size());
    o.onSynchroniser = [moi] {
        if (moi)
            moi->_chargerOuSynchroniser(taxes, true);
    };
    o.titre = traduire(QStringLiteral("commun.taxes"));
    o.rowColorCallback = [estChoisie](const LigneGrille& l) -> std::optional<QColor> {
        return estChoisie(l) ? surlignageConfiguration : QColor(Qt::white);
    };
    o.onLoaded = [estChoisie, lignes](GrilleDonnees* grille) {
        for (int i = 0; i < static_cast<int>(lignes.size()); ++i)
            if (estChoisie(lignes.at(i))) {
                grille->definirCelluleCourante(i, 1);
                return;
            }
    };
    o.onRowSecondaryTap = [moi](const EvenementLigneGrille& e) {
        if (moi)
            moi->_menuTaxe(e);
    };
    o.lignes = std::move(lignes);
    return HelperScreen::construireOngletConfiguration(std::move(o));
}

void EcranConfiguration::_menuTaxe(const EvenementLigneGrille& e)
{
    const qint64 id = e.valeurs.value(QStringLiteral("idTaxRulesGroup")).toLongLong();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (_idGroupeTaxeParDefaut == id)
        HelperScreen::construireActionMenu(menu, Pictogramme::effacer,
                                           traduire(QStringLiteral("configuration.retirer_taxe_par_defaut")),
                                           QStringLiteral("retirer"));
    else
        HelperScreen::construireActionMenu(menu, Pictogramme::etoile,
                                           traduire(QStringLiteral("configuration.definir_taxe_par_defaut")),
                                           QStringLiteral("definir"));
    QPointer<EcranConfiguration> moi(this);
    connect(menu, &QMenu::triggered, this, [moi, id](QAction* action) {
        if (!moi)
            return;
        if (action->data().toString() == QStringLiteral("retirer"))
            demarrerDetache(moi->_retirerTaxeParDefaut());
        else
            demarrerDetache(moi->_definirTaxeParDefaut(id));
    });
    menu->popup(e.positionGlobale);
}

QCoro::Task<> EcranConfiguration::_selectionnerTaxe(GroupeTaxes groupe)
{
    QPointer<EcranConfiguration> moi(this);
    std::exception_ptr echec;
    try {
        co_await _configuration->sauvegarderMeilleurGroupeTaxeProduits(static_cast<int>(groupe.id));
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec) {
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("configuration.erreur_selection_taxe"),
                                                            {{QStringLiteral("details"), texteErreur(echec)}}));
        co_return;
    }
    _idGroupeTaxeParDefaut = groupe.id;
    _reconstruire();
    HelperScreen::afficherSnackBarInfo(this, traduire(QStringLiteral("configuration.taxe_selectionnee"),
                                                      {{QStringLiteral("nom"), groupe.nom}}));
}

QCoro::Task<> EcranConfiguration::_definirTaxeParDefaut(qint64 idGroupe)
{
    QPointer<EcranConfiguration> moi(this);
    bool echec = false;
    try {
        co_await _configuration->sauvegarderMeilleurGroupeTaxeProduits(static_cast<int>(idGroupe));
    } catch (...) {
        // The session settings logged it.
        echec = true;
    }
    if (!moi || echec)
        co_return;
    _idGroupeTaxeParDefaut = idGroupe;
    _reconstruire();
    for (const GroupeTaxes& g : _groupesTaxes)
        if (g.id == idGroupe)
            HelperScreen::afficherSnackBarInfo(this, traduire(QStringLiteral("configuration.taxe_selectionnee"),
                                                              {{QStringLiteral("nom"), g.nom}}));
}

QCoro::Task<> EcranConfiguration::_retirerTaxeParDefaut()
{
    QPointer<EcranConfiguration> moi(this);
    bool echec = false;
    try {
        co_await _configuration->retirerMeilleurGroupeTaxeProduits();
    } catch (...) {
        // The session settings logged it.
        echec = true;
    }
    if (!moi || echec)
        co_return;
    _idGroupeTaxeParDefaut.reset();
    _reconstruire();
    HelperScreen::afficherSnackBarInfo(this, traduire(QStringLiteral("configuration.taxe_retiree")));
}

bool EcranConfiguration::_estMeilleurTypePourEntite(const QString& nomType, const QString& cleEntite) const
{
    const std::optional<QString> meilleur = _meilleursTypesParEntite.value(cleEntite, std::nullopt);
    return !nomType.isEmpty() && meilleur && *meilleur == nomType;
}

QWidget* EcranConfiguration::_construireOngletTypesImages()
{
    QList<LigneGrille> lignes;
    for (const TypeImage& t : _typesImages)
        lignes.append({{QStringLiteral("idImageType"), t.id}, {QStringLiteral("nom"), t.nom},
                       {QStringLiteral("largeur"), t.width}, {QStringLiteral("hauteur"), t.height},
                       {QStringLiteral("produits"), t.products}, {QStringLiteral("categories"), t.categories},
                       {QStringLiteral("marques"), t.manufacturers}, {QStringLiteral("fournisseurs"), t.suppliers}});
    const MeilleursTypesParEntite meilleurs = _meilleursTypesParEntite;
    const auto estMeilleure = [meilleurs](const LigneGrille& l, const QString& cle) {
        const QString nom = l.value(QStringLiteral("nom")).toString();
        const std::optional<QString> meilleur = meilleurs.value(cle, std::nullopt);
        return l.value(cle).toBool() && !nom.isEmpty() && meilleur && *meilleur == nom;
    };
    const auto colonneMeilleure = [&estMeilleure](const QString& cle, const QString& titre, int largeur) {
        RenduCellule rendu{.peindre = [estMeilleure, cle](QPainter& p, const ContexteCellule& c) {
            const bool vrai = c.valeur.toBool();
            const QColor vert = estMeilleure(c.ligne, cle) ? vertMeilleurConfiguration : QColor(Qt::darkGreen);
            peindreIconeConfiguration(p, c.zone, vrai ? Pictogramme::succes : Pictogramme::annuler,
                                      vrai ? vert : QColor(Qt::red));
        }};
        return HelperScreen::construireColonne(cle, titre, {.width = largeur, .minimumWidth = 80, .readOnly = true,
                                                            .renderer = std::move(rendu)});
    };
    QPointer<EcranConfiguration> moi(this);
    OngletConfiguration o;
    o.colonnes = {
        HelperScreen::construireColonne(QStringLiteral("idImageType"), traduire(QStringLiteral("commun.colonnes.id")),
                                        {.type = TypeColonne::nombre, .width = 100, .minimumWidth = 60, .readOnly = true,
                                         .renderer = renduIdentifiantConfiguration()}),
        HelperScreen::construireColonne(QStringLiteral("nom"), traduire(QStringLiteral("commun.colonnes.nom")),
                                        {.width = 220, .minimumWidth = 150, .textAlign = Qt::AlignLeft | Qt::AlignVCenter,
                                         .readOnly = true}),
        HelperScreen::construireColonne(QStringLiteral("largeur"), traduire(QStringLiteral("commun.colonnes.largeur")),
                                        {.type = TypeColonne::nombre, .width = 130, .minimumWidth = 80, .readOnly = true,
                                         .renderer = renduPixelsConfiguration()}),
        HelperScreen::construireColonne(QStringLiteral("hauteur"), traduire(QStringLiteral("commun.colonnes.hauteur")),
                                        {.type = TypeColonne::nombre, .width = 140, .minimumWidth = 80, .readOnly = true,
                                         .renderer = renduPixelsConfiguration()}),
        colonneMeilleure(QStringLiteral("produits"), traduire(QStringLiteral("commun.produits")), 140),
        colonneMeilleure(QStringLiteral("categories"), traduire(QStringLiteral("commun.categories")), 160),
        colonneMeilleure(QStringLiteral("marques"), traduire(QStringLiteral("commun.colonnes.fabricants")), 150),
        colonneMeilleure(QStringLiteral("fournisseurs"), traduire(QStringLiteral("commun.fournisseurs")), 170),
    };
    o.cleCompte = QStringLiteral("configuration.compteur_types_images");
    o.numeroGrille = _compteurReconstruction * 10 + typesImages;
    o.icone = Pictogramme::image;
    o.infobulleSynchroniser = traduire(QStringLiteral("commun.synchroniser"));
    o.nombre = static_cast<int>(lignes.size());
    o.onSynchroniser = [moi] {
        if (moi)
            moi->_chargerOuSynchroniser(typesImages, true);
    };
    o.titre = traduire(QStringLiteral("configuration.titre_types_images"));
    o.cellColorCallback = [estMeilleure](const LigneGrille& l, const QString& champ) -> std::optional<QColor> {
        static const QStringList entites{QStringLiteral("produits"), QStringLiteral("categories"), QStringLiteral("marques"),
                                         QStringLiteral("fournisseurs")};
        if (entites.contains(champ) && estMeilleure(l, champ))
            return surlignageConfiguration;
        return std::nullopt;
    };
    o.lignes = std::move(lignes);
    return HelperScreen::construireOngletConfiguration(std::move(o));
}

QWidget* EcranConfiguration::_construireOngletBoutiques()
{
    QList<LigneGrille> lignes;
    for (const Boutique& b : _boutiques)
        lignes.append({{QStringLiteral("selection"), b.idShop}, {QStringLiteral("idShop"), b.idShop},
                       {QStringLiteral("nom"), b.nom}, {QStringLiteral("idGroupe"), b.idShopGroup},
                       {QStringLiteral("active"), b.active}});
    const std::optional<qint64> choisie = _idBoutiqueSelectionnee;
    const auto estChoisie = [choisie](const LigneGrille& l) { return memeIdConfiguration(l.value(QStringLiteral("idShop")), choisie); };
    QPointer<EcranConfiguration> moi(this);
    const auto choisir = [moi](const LigneGrille& ligne) {
        if (!moi)
            return;
        for (const Boutique& b : moi->_boutiques)
            if (b.idShop == ligne.value(QStringLiteral("idShop")).toLongLong())
                demarrerDetache(moi->_selectionnerBoutique(b));
    };
    auto* toutes = new QPushButton(Pictogrammes::icone(Pictogramme::toutEffacer, bleuPageConfiguration),
                                   traduire(QStringLiteral("commun.toutes_boutiques")));
    toutes->setObjectName(QStringLiteral("boutonToutesBoutiques"));
    connect(toutes, &QPushButton::clicked, this, [moi] {
        if (moi)
            demarrerDetache(moi->_selectionnerBoutique(std::nullopt));
    });
    OngletConfiguration o;
    o.colonnes = {
        HelperScreen::construireColonne(QStringLiteral("selection"), traduire(QStringLiteral("configuration.choix_boutique")),
                                        {.width = 80, .minimumWidth = 60, .readOnly = true, .allowSorting = false,
                                         .renderer = renduChoixConfiguration(estChoisie, choisir)}),
        HelperScreen::construireColonne(QStringLiteral("idShop"), traduire(QStringLiteral("commun.colonnes.id")),
                                        {.type = TypeColonne::nombre, .width = 80, .minimumWidth = 60, .readOnly = true,
                                         .renderer = renduIdentifiantConfiguration()}),
        HelperScreen::construireColonne(QStringLiteral("nom"), traduire(QStringLiteral("commun.colonnes.nom")),
                                        {.width = 250, .minimumWidth = 150, .textAlign = Qt::AlignLeft | Qt::AlignVCenter,
                                         .readOnly = true}),
        HelperScreen::construireColonne(QStringLiteral("idGroupe"), traduire(QStringLiteral("commun.colonnes.groupe_boutique")),
                                        {.width = 100, .minimumWidth = 80, .readOnly = true}),
        HelperScreen::construireColonne(QStringLiteral("active"), traduire(QStringLiteral("commun.actif")),
                                        {.width = 100, .minimumWidth = 80, .readOnly = true,
                                         .renderer = renduDrapeauConfiguration()}),
    };
    o.cleCompte = QStringLiteral("configuration.compteur_boutiques");
    o.numeroGrille = _compteurReconstruction * 10 + boutiques;
    o.icone = Pictogramme::boutique;
    o.infobulleSynchroniser = traduire(QStringLiteral("commun.synchroniser"));
    o.nombre = static_cast<int>(lignes.size());
    o.onSynchroniser = [moi] {
        if (moi)
            moi->_chargerOuSynchroniser(boutiques, true);
    };
    o.titre = traduire(QStringLiteral("commun.colonnes.boutiques"));
    o.boutonsSupplementaires = {toutes};
    o.rowColorCallback = [estChoisie](const LigneGrille& l) -> std::optional<QColor> {
        return estChoisie(l) ? surlignageConfiguration : QColor(Qt::white);
    };
    o.onLoaded = [estChoisie, lignes](GrilleDonnees* grille) {
        for (int i = 0; i < static_cast<int>(lignes.size()); ++i)
            if (estChoisie(lignes.at(i))) {
                grille->definirCelluleCourante(i, 1);
                return;
            }
    };
    o.onRowSecondaryTap = [moi](const EvenementLigneGrille& e) {
        if (moi)
            moi->_menuBoutique(e);
    };
    o.lignes = std::move(lignes);
    return HelperScreen::construireOngletConfiguration(std::move(o));
}

void EcranConfiguration::_menuBoutique(const EvenementLigneGrille& e)
{
    const qint64 id = e.valeurs.value(QStringLiteral("idShop")).toLongLong();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (_idBoutiqueSelectionnee == id)
        HelperScreen::construireActionMenu(menu, Pictogramme::toutEffacer, traduire(QStringLiteral("commun.toutes_boutiques")),
                                           QStringLiteral("toutes"));
    else
        HelperScreen::construireActionMenu(menu, Pictogramme::etoile,
                                           traduire(QStringLiteral("configuration.definir_boutique_par_defaut")),
                                           QStringLiteral("definir"));
    QPointer<EcranConfiguration> moi(this);
    connect(menu, &QMenu::triggered, this, [moi, id](QAction* action) {
        if (!moi)
            return;
        if (action->data().toString() == QStringLiteral("toutes")) {
            demarrerDetache(moi->_selectionnerBoutique(std::nullopt));
            return;
        }
        for (const Boutique& b : moi->_boutiques)
            if (b.idShop == id)
                demarrerDetache(moi->_selectionnerBoutique(b));
    });
    menu->popup(e.positionGlobale);
}

QCoro::Task<> EcranConfiguration::_selectionnerBoutique(std::optional<Boutique> boutique)
{
    QPointer<EcranConfiguration> moi(this);
    std::exception_ptr echec;
    try {
        co_await _configuration->definirBoutiqueSelectionnee(boutique);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec) {
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("configuration.erreur_selection_boutique"),
                                                            {{QStringLiteral("details"), texteErreur(echec)}}));
        co_return;
    }
    _idBoutiqueSelectionnee = boutique ? std::optional<qint64>(boutique->idShop) : std::nullopt;
    _reconstruire();
    const QString texte = boutique ? traduire(QStringLiteral("configuration.boutique_selectionnee"),
                                              {{QStringLiteral("nom"), boutique->nom}})
                                   : traduire(QStringLiteral("commun.toutes_boutiques_selectionnees"));
    HelperScreen::afficherSnackBarInfo(this, texte);
    _debug->info(texte, sourceEcranConfiguration);
}

QWidget* EcranConfiguration::_construireOngletAdresses()
{
    QList<LigneGrille> lignes;
    for (const Adresse& a : _adresses)
        lignes.append({{QStringLiteral("idAdresse"), a.idAdresse}, {QStringLiteral("idSupplier"), a.idSupplier},
                       {QStringLiteral("alias"), a.alias}, {QStringLiteral("company"), optionnelConfiguration(a.company)},
                       {QStringLiteral("address1"), a.address1}, {QStringLiteral("postcode"), optionnelConfiguration(a.postcode)},
                       {QStringLiteral("city"), a.city}, {QStringLiteral("idCountry"), a.idCountry}});
    const auto gauche = Qt::AlignLeft | Qt::AlignVCenter;
    QPointer<EcranConfiguration> moi(this);
    OngletConfiguration o;
    o.colonnes = {
        HelperScreen::construireColonne(QStringLiteral("idAdresse"), traduire(QStringLiteral("commun.colonnes.id")),
                                        {.type = TypeColonne::nombre, .width = 80, .minimumWidth = 60, .readOnly = true,
                                         .renderer = renduIdentifiantConfiguration()}),
        HelperScreen::construireColonne(QStringLiteral("idSupplier"), traduire(QStringLiteral("commun.colonnes.id_fournisseur")),
                                        {.width = 120, .minimumWidth = 100, .readOnly = true}),
        HelperScreen::construireColonne(QStringLiteral("alias"), traduire(QStringLiteral("commun.colonnes.alias")),
                                        {.width = 150, .minimumWidth = 100, .textAlign = gauche, .readOnly = true}),
        HelperScreen::construireColonne(QStringLiteral("company"), traduire(QStringLiteral("commun.colonnes.entreprise")),
                                        {.width = 200, .minimumWidth = 150, .textAlign = gauche, .readOnly = true}),
        HelperScreen::construireColonne(QStringLiteral("address1"), traduire(QStringLiteral("commun.adresse")),
                                        {.width = 250, .minimumWidth = 200, .textAlign = gauche, .readOnly = true}),
        HelperScreen::construireColonne(QStringLiteral("postcode"), traduire(QStringLiteral("commun.colonnes.code_postal")),
                                        {.width = 120, .minimumWidth = 80, .readOnly = true}),
        HelperScreen::construireColonne(QStringLiteral("city"), traduire(QStringLiteral("commun.colonnes.ville")),
                                        {.width = 150, .minimumWidth = 100, .textAlign = gauche, .readOnly = true}),
        HelperScreen::construireColonne(QStringLiteral("idCountry"), traduire(QStringLiteral("commun.colonnes.id_pays")),
                                        {.width = 100, .minimumWidth = 80, .readOnly = true}),
    };
    o.cleCompte = QStringLiteral("commun.compteur_adresses");
    o.numeroGrille = _compteurReconstruction * 10 + adresses;
    o.icone = Pictogramme::localisation;
    o.infobulleSynchroniser = traduire(QStringLiteral("commun.synchroniser"));
    o.nombre = static_cast<int>(lignes.size());
    o.onSynchroniser = [moi] {
        if (moi)
            moi->_chargerOuSynchroniser(adresses, true);
    };
    o.titre = traduire(QStringLiteral("commun.adresses"));
    o.lignes = std::move(lignes);
    return HelperScreen::construireOngletConfiguration(std::move(o));
}

QWidget* EcranConfiguration::_construireOngletPays()
{
    QList<LigneGrille> lignes;
    for (const Pays& p : _pays)
        lignes.append({{QStringLiteral("idPays"), p.idPays}, {QStringLiteral("nom"), p.nom},
                       {QStringLiteral("codeIso"), p.isoCode}, {QStringLiteral("prefixeAppel"), p.callPrefix},
                       {QStringLiteral("actif"), p.actif}});
    QPointer<EcranConfiguration> moi(this);
    OngletConfiguration o;
    o.colonnes = {
        HelperScreen::construireColonne(QStringLiteral("idPays"), traduire(QStringLiteral("commun.colonnes.id")),
                                        {.type = TypeColonne::nombre, .width = 80, .minimumWidth = 60, .readOnly = true,
                                         .renderer = renduIdentifiantConfiguration()}),
        HelperScreen::construireColonne(QStringLiteral("nom"), traduire(QStringLiteral("commun.colonnes.nom")),
                                        {.width = 200, .minimumWidth = 150, .textAlign = Qt::AlignLeft | Qt::AlignVCenter,
                                         .readOnly = true}),
        HelperScreen::construireColonne(QStringLiteral("codeIso"), traduire(QStringLiteral("commun.colonnes.code_iso")),
                                        {.width = 120, .minimumWidth = 80, .readOnly = true}),
        HelperScreen::construireColonne(QStringLiteral("prefixeAppel"), traduire(QStringLiteral("commun.colonnes.prefixe_appel")),
                                        {.width = 120, .minimumWidth = 80, .readOnly = true}),
        HelperScreen::construireColonne(QStringLiteral("actif"), traduire(QStringLiteral("commun.actif")),
                                        {.width = 100, .minimumWidth = 80, .readOnly = true,
                                         .renderer = renduDrapeauConfiguration()}),
    };
    o.cleCompte = QStringLiteral("configuration.compteur_pays");
    o.numeroGrille = _compteurReconstruction * 10 + pays;
    o.icone = Pictogramme::globe;
    o.infobulleSynchroniser = traduire(QStringLiteral("commun.synchroniser"));
    o.nombre = static_cast<int>(lignes.size());
    o.onSynchroniser = [moi] {
        if (moi)
            moi->_chargerOuSynchroniser(pays, true);
    };
    o.titre = traduire(QStringLiteral("commun.colonnes.pays"));
    o.lignes = std::move(lignes);
    return HelperScreen::construireOngletConfiguration(std::move(o));
}
