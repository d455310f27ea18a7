/*
 * Loads the image path of the bound entity and keeps the state a view draws. lier() decides
 * whether a load is needed, _recharger() numbers it and starts _charger() detached, and
 * _terminer() accepts the outcome only if no later load has begun. etatChange is emitted when a
 * load starts and when its outcome is accepted.
 */
#include "presentation/widgets/images/chargeur_image_lazy.h"

#include "plateforme/taches.h"
#include "services/utils/rechargement_images.h"

#include <QFileInfo>
#include <QPixmapCache>
#include <QPointer>
#include <chrono>

namespace {

// A file rewritten this recently under the same entity is a new upload.
constexpr auto fraicheurFichierImageLazy = std::chrono::seconds(10);

bool fichierImageLazyRecent(const QString& chemin)
{
    const QFileInfo fichier(chemin);
    // A file written at 12:00:00 is recent at 12:00:08, the limit then being 11:59:58, and no
    // longer at 12:00:12.
    return fichier.exists()
           && fichier.lastModified() > QDateTime::currentDateTime().addSecs(-fraicheurFichierImageLazy.count());
}

} // namespace

ChargeurImageLazy::ChargeurImageLazy(CompteurRechargementImages& compteur, QObject* parent) : QObject(parent)
{
    connect(&compteur, &CompteurRechargementImages::valeurChangee, this, [this] {
        if (!_liaison)
            return;
        if (_chemin)
            QPixmapCache::remove(*_chemin);
        _recharger();
    });
}

void ChargeurImageLazy::lier(LiaisonImageLazy liaison)
{
    // The new binding is stored first, since _recharger() loads from _liaison; the old one serves
    // only for the comparison.
    const std::optional<LiaisonImageLazy> ancienne = std::exchange(_liaison, std::move(liaison));
    if (!ancienne || ancienne->identite != _liaison->identite
        || ancienne->dateModification != _liaison->dateModification) {
        _recharger();
        return;
    }
    if (_chemin && fichierImageLazyRecent(*_chemin))
        _recharger();
}

void ChargeurImageLazy::_recharger()
{
    _chargement = true;
    _absent = false;
    Q_EMIT etatChange();
    // The binding is copied into the task, so a later lier() does not change a load under way.
    demarrerDetache(_charger(++_generation, *_liaison));
}

QCoro::Task<> ChargeurImageLazy::_charger(quint64 generation, LiaisonImageLazy liaison)
{
    // The loader may be destroyed during any suspension, so this is tested before members are used
    // again.
    QPointer<ChargeurImageLazy> chargeur(this);
    try {
        if (liaison.presenceLocale) {
            const bool present = co_await liaison.presenceLocale();
            if (!chargeur)
                co_return;
            // The path is taken without a disk test here; if its file is missing, contenu()
            // answers imageCassee.
            if (present) {
                std::optional<QString> chemin = co_await liaison.chargerChemin();
                if (chargeur)
                    chargeur->_terminer(generation, std::move(chemin), false);
                co_return;
            }
        }
        std::optional<QString> chemin = co_await liaison.chargerChemin();
        if (!chargeur)
            co_return;
        // Without a confirmed local presence, a path to a missing file counts as no image and
        // gives the placeholder.
        if (chemin && !QFileInfo::exists(*chemin))
            chemin.reset();
        const bool absent = !chemin.has_value();
        chargeur->_terminer(generation, std::move(chemin), absent);
    } catch (...) {
        // A failing look-up shows the placeholder; nothing is reported.
        if (chargeur)
            chargeur->_terminer(generation, std::nullopt, true);
    }
}

void ChargeurImageLazy::_terminer(quint64 generation, std::optional<QString> chemin, bool absent)
{
    // If load 3 ends after load 4 has started, its result is ignored and no signal is sent.
    if (generation != _generation)
        return;
    _chemin = std::move(chemin);
    _chargement = false;
    _absent = absent;
    Q_EMIT etatChange();
}

ChargeurImageLazy::Contenu ChargeurImageLazy::contenu() const
{
    if (_chemin && !_absent && QFileInfo::exists(*_chemin))
        return Contenu::image;
    if (_chargement)
        return Contenu::chargement;
    if (_absent || !_chemin)
        return Contenu::substitut;
    // Reached with a path, no load running and no recorded absence: the file has gone from the
    // disk.
    return Contenu::imageCassee;
}
