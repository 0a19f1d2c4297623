<panel file=img.bmp/>
