<info [240,320,5] name="x"/>
