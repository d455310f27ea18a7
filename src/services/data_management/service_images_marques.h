#pragma once
// The brand logos on disk ("m"), fetched from "/img/m/<id>[-<type>].jpg".
#include "entites/marque.h"
#include "services/data_management/service_images_base.h"

class ServiceImagesMarques : public ServiceImagesBase {
public:
    explicit ServiceImagesMarques(std::shared_ptr<ServiceDebug> debug);

    // The configuration's best type of brand images.
    QCoro::Task<std::optional<QString>> obtenirMeilleurTypeImage() override;

    // The brand's logo file, downloaded from the given server (else the current one) when
    // missing; none without a server or a download.
    QCoro::Task<std::optional<QString>> lireImageMarque(std::optional<Serveur> serveur, Marque marque);
};
