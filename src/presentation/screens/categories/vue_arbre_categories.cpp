/*
 * Shows the category tree as rows painted by hand and turns mouse, keyboard and drag events into
 * calls to the functions in `_rappels`. rectangleZone() is the shared geometry: the delegate
 * paints in its rectangles, zoneA() finds the zone under a click with them, and the tooltip and
 * keyboard menu use them too. A drag starts in startDrag(), which blocks in exec() while the drag
 * and drop handlers run; accepterDepot decides whether a target is allowed and deposer receives
 * the result. The view does not move rows itself. `_idGlisse` and `_idCible` hold the drag's
 * state, read by the delegate at each repaint.
 */
#include "presentation/screens/categories/vue_arbre_categories.h"

#include "config/constantes_interface.h"
#include "config/enumerations.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/data_display/image_categorie_lazy.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/navigation/modele_arbre_categories.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/utils/helper_texte.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>

namespace {

constexpr int margeNoeud = 8;
constexpr int tailleImageNoeud = 56;
constexpr int ecartZones = 8;
constexpr int hauteurBoiteDescription = 45;

const QColor bleuSurvol(0xFF90CAF9);
const QColor bleuPage(0x32, 0x82, 0xDC);
const QColor bleuNomSurvole(0x0D, 0x47, 0xA1);
const QColor grisBordureNoeud(0xE0, 0xE0, 0xE0);
const QColor grisTexteNoeud(0x75, 0x75, 0x75);
const QColor grisVideNoeud(0xBD, 0xBD, 0xBD);

// The background gets paler with depth from 1 to 6; 0, negative and deeper levels share the
// default.
QColor couleurFondCategorie(qint64 profondeur)
{
    switch (profondeur) {
    case 1:
        return QColor(0xFFBBDEFB);
    case 2:
        return QColor(0xFFE3F2FD);
    case 3:
        return QColor(0xFFE8F0FE);
    case 4:
        return QColor(0xFFEEF4FC);
    case 5:
        return QColor(0xFFF3F7FC);
    case 6:
        return QColor(0xFFF8FAFD);
    default:
        return QColor(0xFFFAFBFD);
    }
}

// Sizes are in pixels because the row height and the zones are fixed in pixels as well.
QFont policeDe(const QFont& base, int pixels, int poids = QFont::Normal)
{
    QFont police = base;
    police.setPixelSize(pixels);
    police.setWeight(static_cast<QFont::Weight>(poids));
    return police;
}

// A text on at most two lines in `zone`, the last one elided.
void dessinerDeuxLignes(QPainter& p, const QRect& zone, const QString& texte)
{
    const QFontMetrics mesure(p.font());
    QTextLayout disposition(texte, p.font());
    disposition.beginLayout();
    QStringList lignes;
    int debut = 0;
    // The first turn takes what the layout fits on one line; the second does not take its own
    // wrapped line but the whole rest of the text, so the ellipsis shows that more follows.
    for (int n = 0; n < 2; ++n) {
        QTextLine ligne = disposition.createLine();
        // No line is left once the first has taken the whole text; `lignes` then holds a single
        // entry.
        if (!ligne.isValid())
            break;
        // The width comes first: textLength() depends on where the line is broken.
        ligne.setLineWidth(zone.width());
        if (n == 1) {
            lignes.append(mesure.elidedText(texte.mid(debut), Qt::ElideRight, zone.width()));
            break;
        }
        lignes.append(texte.mid(ligne.textStart(), ligne.textLength()).trimmed());
        debut = ligne.textStart() + ligne.textLength();
    }
    disposition.endLayout();
    const int hauteur = mesure.lineSpacing() * static_cast<int>(lignes.size());
    // Centres the block: two lines of 15 pixels in a zone 41 high start 5 below its top, (41 - 30)
    // / 2, and a single one 13 below.
    int y = zone.top() + (zone.height() - hauteur) / 2;
    for (const QString& ligne : std::as_const(lignes)) {
        p.drawText(QRect(zone.left(), y, zone.width(), mesure.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, ligne);
        y += mesure.lineSpacing();
    }
}

// The mark of a cell drawn over its box: pending wins over failed.
void dessinerMarque(QPainter& p, const QRectF& boite, MarquesCellules* marques, const QString& cle, qreal rayon)
{
    if (!marques)
        return;
    const MarqueCellule marque = marques->marque(cle);
    const std::optional<DecorationCellule> decoration = HelperScreen::decorationCelluleCombinee(
        marque == MarqueCellule::erreur, marque == MarqueCellule::enValidation);
    if (!decoration)
        return;
    QPainterPath forme;
    forme.addRoundedRect(boite, rayon, rayon);
    // The fill goes over the box already painted, so callers draw the mark before the text to keep
    // the text on top.
    p.fillPath(forme, decoration->fond);
    p.setPen(QPen(decoration->bordure, decoration->largeurBordure));
    p.setBrush(Qt::NoBrush);
    p.drawPath(forme);
}

// One labelled value box of a row: the zone where it is drawn, its label, its value, and the field
// name that goes into the key of its mark.
struct BadgeSeo {
    ZoneNoeud zone;
    QString libelle;
    QString valeur;
    const char* champ;
};

// Draws each row of the tree; reads the view's drag, its marks and its description overrides.
class DelegueLigneCategorie : public QStyledItemDelegate {
public:
    explicit DelegueLigneCategorie(VueArbreCategories* vue) : QStyledItemDelegate(vue), _vue(vue) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The height is the same for each row, as setUniformRowHeights(true) in the view requires.
        return {600, VueArbreCategories::hauteurLigne};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cast is unchecked: the view must be given a ModeleArbreCategories directly, as a
        // proxy model in between would make it invalid.
        const auto* modele = static_cast<const ModeleArbreCategories*>(index.model());
        const CategorieTreeNode& noeud = modele->donneesDe(index);
        const Categorie& categorie = noeud.categorie();
        // A node with both depth 0 and id 0 is left blank; leaving before save() means this return
        // needs no restore().
        if (categorie.niveauProfondeur == 0 && categorie.idCategorie == 0)
            return;
        const qint64 id = categorie.idCategorie;
        const bool survolee = option.state & QStyle::State_MouseOver;
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The opacity applies to what is painted after it, so the whole dragged row looks faded
        // until restore().
        if (_vue->idGlisse() == id)
            p->setOpacity(0.5);

        QColor fond = survolee ? bleuSurvol : couleurFondCategorie(categorie.niveauProfondeur);
        // The drop target's tint replaces the hover and depth colours; a row dragged over itself
        // is not tinted.
        if (_vue->idCible() == id && _vue->idGlisse() != id) {
            fond = bleuPage;
            fond.setAlphaF(0.2);
        }
        p->fillRect(r, fond);
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), grisBordureNoeud);
        if (survolee)
            p->fillRect(QRect(r.left(), r.top(), 3, r.height()), bleuPage);
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(ConstantesInterface::couleurBleuFonce(), 1.5, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(QRectF(r).adjusted(1, 1, -1, -1));
        }

        _dessinerNom(*p, option, r, noeud, survolee);
        _dessinerDescription(*p, option, r, noeud, survolee);
        _dessinerSeo(*p, option, r, noeud);
        _dessinerInfos(*p, option, r, categorie);
        p->restore();
    }

    bool helpEvent(QHelpEvent* evenement, QAbstractItemView* vue, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        const auto* modele = static_cast<const ModeleArbreCategories*>(index.model());
        const CategorieTreeNode& noeud = modele->donneesDe(index);
        QString texte;
        // The lower part of the information column, where the product count is drawn, explains the
        // number; elsewhere the tip gives the full name, which the row may have cut.
        if (VueArbreCategories::rectangleZone(option.rect, ZoneNoeud::actif)
                .adjusted(0, VueArbreCategories::hauteurLigne / 2, 0, 0)
                .contains(evenement->pos()))
            texte = traduire(QStringLiteral("commun.produits_count"),
                             {{QStringLiteral("count"), static_cast<int>(noeud.categorie().nombreProduits)}});
        else
            texte = noeud.nom();
        QToolTip::showText(evenement->globalPos(), texte, vue);
        return true;
    }

private:
    void _dessinerNom(QPainter& p, const QStyleOptionViewItem& option, const QRect& r, const CategorieTreeNode& noeud,
                      bool survolee) const
    {
        const Categorie& c = noeud.categorie();
        const QRect image = VueArbreCategories::rectangleZone(r, ZoneNoeud::image);
        VignettesCategories::peindre(p, image, _vue->vignettes()->vignette(c), survolee);
        const QRect zoneNom = VueArbreCategories::rectangleZone(r, ZoneNoeud::nom);
        const QFont police = policeDe(option.font, 14, QFont::DemiBold);
        const QFont petite = policeDe(option.font, 11);
        const QString diese = QStringLiteral("#") + QString::number(c.idCategorie);
        // The id's width is set aside first so a long name cannot push it out. In a zone 200 wide
        // with an id of 20, the name gets 174, the id starts at 180 at the latest and ends at 200.
        const int largeurDiese = QFontMetrics(petite).horizontalAdvance(diese) + 6;
        const QString nom = QFontMetrics(police).elidedText(noeud.nom(), Qt::ElideRight,
                                                            std::max(0, zoneNom.width() - largeurDiese));
        p.setFont(police);
        // An inactive category stays grey even under the pointer.
        p.setPen(!c.active ? grisTexteNoeud : survolee ? bleuNomSurvole : QColor(Qt::black));
        p.drawText(zoneNom, Qt::AlignLeft | Qt::AlignVCenter, nom);
        const int finNom = zoneNom.left() + QFontMetrics(police).horizontalAdvance(nom) + 6;
        p.setFont(petite);
        p.setPen(grisTexteNoeud);
        p.drawText(QRect(finNom, zoneNom.top(), largeurDiese, zoneNom.height()), Qt::AlignLeft | Qt::AlignVCenter, diese);
    }

    void _dessinerDescription(QPainter& p, const QStyleOptionViewItem& option, const QRect& r,
                              const CategorieTreeNode& noeud, bool survolee) const
    {
        const qint64 id = noeud.categorie().idCategorie;
        const QRect boite = VueArbreCategories::rectangleZone(r, ZoneNoeud::description);
        QPainterPath forme;
        // The half pixel puts a one-pixel outline on pixel centres, so it is drawn sharp.
        forme.addRoundedRect(QRectF(boite).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.fillPath(forme, QColor(255, 255, 255, 200));
        p.setPen(QPen(grisBordureNoeud, 1));
        p.drawPath(forme);
        dessinerMarque(p, QRectF(boite).adjusted(0.5, 0.5, -0.5, -0.5), _vue->marques(),
                       HelperScreen::genererCleCellule(TypeEntite::categorie, id, QStringLiteral("description")), 6);
        // A description supplied by the callback comes before the one in the node. An engaged but
        // empty value is used too, instead of the node's text.
        const std::optional<QString> remplacee =
            _vue->rappels().descriptionRemplacee ? _vue->rappels().descriptionRemplacee(id) : std::nullopt;
        const QString texte = HelperTexte::nettoyerHtml(remplacee.value_or(noeud.description()));
        const QRect icone(boite.right() - 22, boite.center().y() - 8, 16, 16);
        Pictogrammes::icone(Pictogramme::modifier, survolee ? bleuPage : grisVideNoeud).paint(&p, icone);
        // The 28 pixels kept on the right hold the icon, which starts 22 from the edge, so the
        // text stops 6 before it.
        const QRect zoneTexte = boite.adjusted(8, 2, -28, -2);
        if (texte.isEmpty()) {
            QFont italique = policeDe(option.font, 12);
            italique.setItalic(true);
            p.setFont(italique);
            p.setPen(grisVideNoeud);
            p.drawText(zoneTexte, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(italique).elidedText(traduire(QStringLiteral("categories.cliquer_pour_editer")),
                                                         Qt::ElideRight, zoneTexte.width()));
            return;
        }
        p.setFont(policeDe(option.font, 12));
        p.setPen(QColor(0x42, 0x42, 0x42));
        dessinerDeuxLignes(p, zoneTexte, texte);
    }

    void _dessinerSeo(QPainter& p, const QStyleOptionViewItem& option, const QRect& r, const CategorieTreeNode& noeud) const
    {
        // Each entry ties a zone to the field name used for its mark; the pair must stay matched,
        // or a mark shows on another field's box.
        const QList<BadgeSeo> badges{
            {ZoneNoeud::urlReecrite, QStringLiteral("URL"), noeud.urlReecrite(), "urlReecrite"},
            {ZoneNoeud::metaTitre, traduire(QStringLiteral("commun.colonnes.meta_titre")), noeud.metaTitre(), "metaTitre"},
            {ZoneNoeud::metaDescription, traduire(QStringLiteral("commun.colonnes.meta_description")), noeud.metaDescription(),
             "metaDescription"},
            {ZoneNoeud::metaMotsCles, traduire(QStringLiteral("commun.colonnes.meta_mots_cles")), noeud.metaMotsCles(),
             "metaMotsCles"}};
        const QFont libelle = policeDe(option.font, 8, QFont::DemiBold);
        QFont valeur = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        valeur.setPixelSize(10);
        for (const BadgeSeo& badge : badges) {
            const QRect zone = VueArbreCategories::rectangleZone(r, badge.zone);
            const QRect zoneLibelle(zone.left(), zone.top(), zone.width(), 11);
            const QRect boite(zone.left(), zone.top() + 12, zone.width(), zone.height() - 12);
            p.setFont(libelle);
            p.setPen(grisTexteNoeud);
            p.drawText(zoneLibelle, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(libelle).elidedText(badge.libelle, Qt::ElideRight, zoneLibelle.width()));
            QPainterPath forme;
            forme.addRoundedRect(QRectF(boite).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            p.fillPath(forme, QColor(255, 255, 255, 210));
            p.setPen(QPen(grisBordureNoeud, 1));
            p.drawPath(forme);
            dessinerMarque(p, QRectF(boite).adjusted(0.5, 0.5, -0.5, -0.5), _vue->marques(),
                           HelperScreen::genererCleCellule(TypeEntite::categorie, noeud.categorie().idCategorie,
                                                           QString::fromLatin1(badge.champ)),
                           4);
            p.setFont(valeur);
            const QRect texte = boite.adjusted(4, 0, -4, 0);
            if (badge.valeur.isEmpty()) {
                p.setPen(grisVideNoeud);
                p.drawText(texte, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("–"));
            } else {
                p.setPen(QColor(0x37, 0x47, 0x4F));
                p.drawText(texte, Qt::AlignLeft | Qt::AlignVCenter,
                           QFontMetrics(valeur).elidedText(badge.valeur, Qt::ElideRight, texte.width()));
            }
        }
    }

    void _dessinerInfos(QPainter& p, const QStyleOptionViewItem& option, const QRect& r, const Categorie& c) const
    {
        // The badge drawn below, 28 by 24 and centred at the top of the zone, has the same
        // rectangle as the click test in zoneA(); the two must change together.
        const QRect zone = VueArbreCategories::rectangleZone(r, ZoneNoeud::actif);
        // The active badge.
        const QRect actif(zone.center().x() - 14, zone.top(), 28, 24);
        QPainterPath forme;
        forme.addRoundedRect(QRectF(actif), 6, 6);
        const QColor teinte = c.active ? ConstantesInterface::couleurVertMoyen() : ConstantesInterface::couleurRougeClair();
        QColor fond = teinte;
        fond.setAlpha(40);
        p.fillPath(forme, fond);
        Pictogrammes::icone(c.active ? Pictogramme::coche : Pictogramme::fermer,
                            c.active ? ConstantesInterface::couleurVertFonce() : ConstantesInterface::couleurRougeClair())
            .paint(&p, actif.adjusted(6, 4, -6, -4));
        // The product count: a circle up to 99, a rounded box from 100.
        const QString nombre = QString::number(c.nombreProduits);
        const QFont police = policeDe(option.font, 11, QFont::DemiBold);
        // At least 24 wide, or the number plus 6 on each side: 28 pixels of digits give a box of
        // 40 that starts 20 left of the centre.
        const int largeur = std::max(24, QFontMetrics(police).horizontalAdvance(nombre) + 12);
        const bool cercle = c.nombreProduits <= 99;
        // bottom() is the last pixel row inside the rectangle, so adding 5 leaves a gap of 4
        // pixels under the active badge.
        const QRect badge(zone.center().x() - (cercle ? 12 : largeur / 2), actif.bottom() + 5, cercle ? 24 : largeur, 24);
        QPainterPath contour;
        if (cercle)
            contour.addEllipse(QRectF(badge));
        else
            contour.addRoundedRect(QRectF(badge), 6, 6);
        if (c.nombreProduits > 0) {
            QLinearGradient degrade(badge.topLeft(), badge.bottomRight());
            degrade.setColorAt(0, QColor(0xE3, 0xF2, 0xFD));
            degrade.setColorAt(1, QColor(0xBB, 0xDE, 0xFB));
            p.fillPath(contour, degrade);
        } else {
            p.fillPath(contour, QColor(0xEE, 0xEE, 0xEE));
        }
        p.setFont(police);
        p.setPen(c.nombreProduits > 0 ? ConstantesInterface::couleurBleuFonce() : grisTexteNoeud);
        p.drawText(badge, Qt::AlignCenter, nombre);
    }

    VueArbreCategories* _vue;
};

} // namespace

// `marques` may be null; the view then draws no marks and has no changes to listen to. The
// thumbnails object gets the view as its parent.
VueArbreCategories::VueArbreCategories(MarquesCellules* marques, Rappels rappels, QWidget* parent)
    : QTreeView(parent), _marques(marques), _vignettes(new VignettesCategories(this)), _rappels(std::move(rappels))
{
    setObjectName(QStringLiteral("arbreCategories"));
    setHeaderHidden(true);
    setIndentation(30);
    setRootIsDecorated(true);
    // Lets QTreeView measure one row for the whole tree, which holds because the delegate's size
    // is constant.
    setUniformRowHeights(true);
    // Mouse tracking and hover events bring the repaint when the pointer moves between rows, which
    // the delegate needs for State_MouseOver.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setAttribute(Qt::WA_Hover);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Qt's own drop line is off, as the delegate tints the target row instead.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click on a row already calls clicZone, so a double click must not fold the tree as well.
    setExpandsOnDoubleClick(false);
    setItemDelegate(new DelegueLigneCategorie(this));
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(_vignettes, &VignettesCategories::redessinerDemande, viewport(), qOverload<>(&QWidget::update));
    if (_marques)
        connect(_marques, &MarquesCellules::cellulesChangees, viewport(), qOverload<>(&QWidget::update));
}

VueArbreCategories::~VueArbreCategories() = default;

// Cuts a row from the right: the information column, then the `seo` block, and the space left goes
// to name and description. `aucune` gives an empty rectangle.
QRect VueArbreCategories::rectangleZone(const QRect& rangee, ZoneNoeud zone)
{
    const QRect r = rangee.adjusted(margeNoeud, 0, -margeNoeud, 0);
    const int droiteInfos = r.right();
    // right() is left + width - 1, hence the + 1 that makes the column end on the margin.
    const QRect infos(droiteInfos - largeurInfos + 1, r.top() + margeNoeud, largeurInfos, r.height() - 2 * margeNoeud);
    const QRect seo(infos.left() - ecartZones - largeurSeo, r.top() + 6, largeurSeo, r.height() - 12);
    // Zero when the view is too narrow, so the widths derived from it do not go negative.
    const int libre = std::max(0, seo.left() - ecartZones - r.left());
    // With 700 free, the name zone gets 300 and the description 700 - 300 - 12 = 388.
    const int largeurNom = libre * 3 / 7;
    const QRect nom(r.left(), r.top(), largeurNom, r.height());
    const QRect description(nom.right() + 1, r.center().y() - hauteurBoiteDescription / 2,
                            std::max(0, libre - largeurNom - 12), hauteurBoiteDescription);
    const int hauteurBadge = (seo.height() - 3) / 2;
    // Three boxes side by side with two gaps of 3; hauteurBadge above allows for two rows with one
    // such gap.
    const int largeurMeta = (largeurSeo - 6) / 3;
    switch (zone) {
    case ZoneNoeud::image:
        return QRect(nom.left(), nom.center().y() - tailleImageNoeud / 2 + 1, tailleImageNoeud, tailleImageNoeud);
    case ZoneNoeud::nom:
        // The image takes 56 pixels and 12 of space, so a name zone 300 wide leaves 232 for the
        // text.
        return QRect(nom.left() + tailleImageNoeud + 12, nom.top(), std::max(0, nom.width() - tailleImageNoeud - 12),
                     nom.height());
    case ZoneNoeud::description:
        return description;
    case ZoneNoeud::urlReecrite:
        return QRect(seo.left(), seo.top(), largeurSeo, hauteurBadge);
    case ZoneNoeud::metaTitre:
        return QRect(seo.left(), seo.top() + hauteurBadge + 3, largeurMeta, hauteurBadge);
    case ZoneNoeud::metaDescription:
        return QRect(seo.left() + largeurMeta + 3, seo.top() + hauteurBadge + 3, largeurMeta, hauteurBadge);
    case ZoneNoeud::metaMotsCles:
        return QRect(seo.left() + 2 * (largeurMeta + 3), seo.top() + hauteurBadge + 3, largeurMeta, hauteurBadge);
    case ZoneNoeud::actif:
        return infos;
    case ZoneNoeud::aucune:
        break;
    }
    return {};
}

ZoneNoeud VueArbreCategories::zoneA(const QRect& rangee, const QPoint& point)
{
    for (const ZoneNoeud zone : {ZoneNoeud::image, ZoneNoeud::nom, ZoneNoeud::description, ZoneNoeud::urlReecrite,
                                 ZoneNoeud::metaTitre, ZoneNoeud::metaDescription, ZoneNoeud::metaMotsCles}) {
        if (rectangleZone(rangee, zone).contains(point))
            return zone;
    }
    // Only the active badge in the information zone answers.
    const QRect infos = rectangleZone(rangee, ZoneNoeud::actif);
    if (QRect(infos.center().x() - 14, infos.top(), 28, 24).contains(point))
        return ZoneNoeud::actif;
    return ZoneNoeud::aucune;
}

qint64 VueArbreCategories::_idDe(const QModelIndex& index) const
{
    // An invalid index yields 0, which looks like an id, so callers check isValid() first.
    return index.data(ModeleArbreCategories::RoleIdCategorie).toLongLong();
}

// Reads the id back from the decimal text that startDrag() wrote. Other formats, and bytes that
// are not a whole number, give nullopt, and the drag handlers refuse such data.
std::optional<qint64> VueArbreCategories::_idPorte(const QMimeData* donnees)
{
    if (!donnees || !donnees->hasFormat(typeMime))
        return std::nullopt;
    bool ok = false;
    const qint64 id = QString::fromLatin1(donnees->data(typeMime)).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

void VueArbreCategories::_definirCible(std::optional<qint64> id)
{
    // Drag moves arrive in quick succession; repainting only on a change of target spares needless
    // work.
    if (_idCible == id)
        return;
    _idCible = id;
    viewport()->update();
}

// Builds the image that follows the pointer. Sizes are logical: a text 100 wide makes a card of
// 156 by 44, and at a ratio of 2 the pixmap has 312 by 88 pixels while the drawing keeps the same
// coordinates.
QPixmap VueArbreCategories::_carte(const QModelIndex& index) const
{
    const QString nom = index.data().toString();
    QFont police = font();
    police.setBold(true);
    police.setPixelSize(14);
    const QFontMetrics mesure(police);
    const QString texte = mesure.elidedText(nom, Qt::ElideRight, 260);
    const qreal echelle = devicePixelRatioF();
    const QSize taille(mesure.horizontalAdvance(texte) + 56, 44);
    QPixmap carte(taille * echelle);
    carte.setDevicePixelRatio(echelle);
    carte.fill(Qt::transparent);
    QPainter p(&carte);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath forme;
    forme.addRoundedRect(QRectF(2, 2, taille.width() - 4, taille.height() - 6), 8, 8);
    // The shadow is the same shape 2 lower; the card's height leaves 6 free, 2 above and 4 below,
    // so it fits.
    p.fillPath(forme.translated(0, 2), QColor(0, 0, 0, 50));
    p.fillPath(forme, bleuPage);
    Pictogrammes::icone(Pictogramme::dossier, Qt::white).paint(&p, QRect(12, 11, 20, 20));
    p.setFont(police);
    p.setPen(Qt::white);
    p.drawText(QRect(40, 2, taille.width() - 48, taille.height() - 6), Qt::AlignLeft | Qt::AlignVCenter, texte);
    return carte;
}

// Replaces the base method, which removes the dragged rows from the model after a move; here the
// view removes nothing and leaves the change to the callbacks.
void VueArbreCategories::startDrag(Qt::DropActions)
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    const qint64 id = _idDe(index);
    if (_rappels.glissementCommence)
        _rappels.glissementCommence();
    auto* donnees = new QMimeData;
    donnees->setData(typeMime, QByteArray::number(id));
    auto* glissement = new QDrag(this);
    glissement->setMimeData(donnees);
    glissement->setPixmap(_carte(index));
    // Grabbed where the row was taken, within the card.
    const QRect rangee = visualRect(index);
    // Taken 350 pixels into the row, the card is held at 40; taken at 12, it stays at 12. The card
    // is at least 56 by 44, so 40 is inside it.
    glissement->setHotSpot(QPoint(std::clamp(_pointPression.x() - rangee.left(), 0, 40),
                                  std::clamp(_pointPression.y() - rangee.top(), 0, 40)));
    // Set before exec(), which returns when the drag ends, so the row is faded during the drag.
    _idGlisse = id;
    viewport()->update();
    // exec() processes events, and the view may be destroyed meanwhile; its members must not be
    // touched then.
    QPointer<VueArbreCategories> moi(this);
    glissement->exec(Qt::MoveAction);
    if (!moi)
        return;
    // Dropped or not, the drag is over.
    _idGlisse.reset();
    _definirCible(std::nullopt);
    viewport()->update();
}

void VueArbreCategories::dragEnterEvent(QDragEnterEvent* evenement)
{
    if (!_idPorte(evenement->mimeData())) {
        evenement->ignore();
        return;
    }
    evenement->setDropAction(Qt::MoveAction);
    evenement->accept();
}

void VueArbreCategories::dragMoveEvent(QDragMoveEvent* evenement)
{
    const std::optional<qint64> glissee = _idPorte(evenement->mimeData());
    if (!glissee) {
        evenement->ignore();
        return;
    }
    // The view's own handling scrolls near the edges; the decision is the page's.
    QTreeView::dragMoveEvent(evenement);
    // The base handler may have accepted or ignored the event by its own rules, so both outcomes
    // below set the answer again.
    const QModelIndex index = indexAt(evenement->position().toPoint());
    if (index.isValid()) {
        const qint64 cible = _idDe(index);
        if (_rappels.accepterDepot && _rappels.accepterDepot(*glissee, cible)) {
            _definirCible(cible);
            evenement->setDropAction(Qt::MoveAction);
            // With a rectangle, Qt may hold back further move events until the pointer leaves this
            // row.
            evenement->accept(visualRect(index));
            return;
        }
    }
    _definirCible(std::nullopt);
    evenement->ignore();
}

void VueArbreCategories::dragLeaveEvent(QDragLeaveEvent* evenement)
{
    QTreeView::dragLeaveEvent(evenement);
    _definirCible(std::nullopt);
}

void VueArbreCategories::dropEvent(QDropEvent* evenement)
{
    const std::optional<qint64> glissee = _idPorte(evenement->mimeData());
    const QModelIndex index = indexAt(evenement->position().toPoint());
    const std::optional<qint64> cible = index.isValid() ? std::optional<qint64>(_idDe(index)) : std::nullopt;
    _definirCible(std::nullopt);
    // The base dropEvent() is not called, so the scrolling that the base move handler may have
    // started has to be stopped here.
    stopAutoScroll();
    // Asked again at the drop, so the answer does not rest on the last move event.
    if (!glissee || !cible || !_rappels.accepterDepot || !_rappels.accepterDepot(*glissee, *cible)) {
        evenement->ignore();
        return;
    }
    evenement->setDropAction(Qt::MoveAction);
    evenement->accept();
    if (_rappels.deposer)
        _rappels.deposer(*glissee, *cible);
}

void VueArbreCategories::mousePressEvent(QMouseEvent* evenement)
{
    // startDrag() receives no position, so the press is remembered for the card's grip point.
    _pointPression = evenement->position().toPoint();
    QTreeView::mousePressEvent(evenement);
}

void VueArbreCategories::mouseReleaseEvent(QMouseEvent* evenement)
{
    const QPoint point = evenement->position().toPoint();
    // The row is looked up before the base handler runs, as its signals may lead to changes in the
    // tree.
    const QModelIndex index = indexAt(point);
    QTreeView::mouseReleaseEvent(evenement);
    if (evenement->button() != Qt::LeftButton || !index.isValid() || !_rappels.clicZone)
        return;
    const ZoneNoeud zone = zoneA(visualRect(index), point);
    if (zone != ZoneNoeud::aucune)
        _rappels.clicZone(_idDe(index), zone);
}

void VueArbreCategories::contextMenuEvent(QContextMenuEvent* evenement)
{
    QModelIndex index;
    QPoint position = evenement->globalPos();
    if (evenement->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(evenement->pos());
    } else {
        // The keyboard's menu request opens the menu from keyPressEvent already.
        return;
    }
    if (!index.isValid() || !_rappels.menuContextuel)
        return;
    // The row becomes current before the menu opens, so keyboard and menu act on the same one.
    setCurrentIndex(index);
    _rappels.menuContextuel(_idDe(index), position);
}

void VueArbreCategories::keyPressEvent(QKeyEvent* evenement)
{
    const QModelIndex index = currentIndex();
    if ((evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter) && index.isValid() && _rappels.clicZone
        && evenement->modifiers() == Qt::NoModifier) {
        // Enter opens the row's editor, as a click on its name.
        _rappels.clicZone(_idDe(index), ZoneNoeud::nom);
        evenement->accept();
        return;
    }
    // Shift+F10 is the usual substitute for the menu key. The menu opens here, and
    // contextMenuEvent() ignores requests that do not come from the mouse, so it does not open
    // twice.
    const bool toucheMenu = evenement->key() == Qt::Key_Menu
                            || (evenement->key() == Qt::Key_F10 && evenement->modifiers() == Qt::ShiftModifier);
    if (toucheMenu && index.isValid() && _rappels.menuContextuel) {
        // The row's menu under its name, whether or not the platform makes a menu event of it.
        _rappels.menuContextuel(_idDe(index),
                                viewport()->mapToGlobal(rectangleZone(visualRect(index), ZoneNoeud::nom).bottomLeft()));
        evenement->accept();
        return;
    }
    QTreeView::keyPressEvent(evenement);
}
