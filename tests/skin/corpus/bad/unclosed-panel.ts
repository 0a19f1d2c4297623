<info [240,320] name="x" author="y" comments="z"/>
<panel [0,0]>
  <button [1,2] name="b"/>
