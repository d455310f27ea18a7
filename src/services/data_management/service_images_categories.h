#pragma once
// The category images on disk ("c"), fetched from "/img/c/<id>[-<type>].jpg". Unlike the
// other kinds it is built without a configuration manager when none is registered yet, and
// then asks for the original image.
#include "entites/categorie.h"
#include "services/data_management/service_images_base.h"

class ServiceImagesCategories : public ServiceImagesBase {
public:
    explicit ServiceImagesCategories(std::shared_ptr<ServiceDebug> debug);

    // A missing configuration manager is a warning: the service works without it.
    void initialiserGestionnaireConfiguration() override;
    // The configuration's best type of category images; none without a configuration or
    // when the read fails.
    QCoro::Task<std::optional<QString>> obtenirMeilleurTypeImage() override;

    // The category's image file, downloaded from the current server when missing; none
    // without a server or a download (a failure is logged).
    QCoro::Task<std::optional<QString>> lireImageCategorie(Categorie categorie);
};
