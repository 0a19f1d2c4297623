<info [176,220] name="Small" author="a" comments="c"/>
<panel [0,0,176,220] file="b.bmp"/>
