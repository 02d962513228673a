# The headless driver: needs nothing but the layers below it.
zemtor_driver(headless)
